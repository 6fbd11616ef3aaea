// A read-only FUSE view of an image whose reads fail with EIO in chosen
// sector ranges (tests/fixtures/tools/badview.py), for whole-program tests
// with unreadable sectors. Unmounted, and its process ended, when the
// object goes.
#pragma once

#include <sys/types.h>

#include <string>

#include "TestSupport.h"

namespace qmtest {

class BadView {
public:
  // ranges: "FIRST:COUNT[,FIRST:COUNT...]" in sectors; every read takes
  // delayMs longer.
  BadView(const std::string& image, const std::string& ranges, int delayMs = 0);
  ~BadView();
  BadView(const BadView&) = delete;
  BadView& operator=(const BadView&) = delete;

  bool ok() const { return !path_.empty(); }
  // The failing view of the image.
  const std::string& path() const { return path_; }
  const std::string& skipReason() const { return skipReason_; }

private:
  void Unmount();

  TempDir dir_;
  std::string mount_;
  std::string path_;
  std::string skipReason_;
  pid_t pid_ = -1;
};

}  // namespace qmtest

// In a TEST body: makes `var`, a failing view of image, or skips the test
// saying why none can be made here.
#define QM_BAD_VIEW(var, image, ranges, ...)                  \
  ::qmtest::BadView var(image, ranges, ##__VA_ARGS__);        \
  if (!var.ok()) GTEST_SKIP() << var.skipReason()
