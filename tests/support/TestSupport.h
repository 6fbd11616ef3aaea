// Helpers shared by the tests: fixture images, temporary folders, hashes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qmtest {

// Builds (once) and returns the path of fixture NAME, made by
// tests/fixtures/gen/NAME.sh. Sets *skipReason and returns "" when the
// machine lacks what the fixture needs; fails the test on other errors.
std::string FixturePath(const std::string& name, std::string* skipReason);

// The folder holding a fixture's companion files (originals, manifests).
inline std::filesystem::path FixtureDir(const std::string& fixturePath) {
  return std::filesystem::path(fixturePath).parent_path();
}

// Runs a shell command; returns its exit status and, when out is given,
// its standard output.
int RunCommand(const std::string& command, std::string* out = nullptr);

std::string Sha256OfFile(const std::string& path);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A fresh folder removed with its contents when the object goes.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

private:
  std::filesystem::path path_;
};

std::string SourceDir();

// A read-only loop device (losetup -r) over an image, optionally over a
// byte range of it, detached when the object goes. Needs root; when it
// cannot be made, ok() is false and skipReason() says why.
class LoopDevice {
public:
  explicit LoopDevice(const std::string& image, uint64_t offset = 0, uint64_t sizeLimit = 0);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  const std::string& skipReason() const { return skipReason_; }

private:
  std::string path_;
  std::string skipReason_;
};

// Sends the process log to a file the tests can read. The log can be set up
// only once per process: false when something else set it up first.
bool CaptureLog();
// Everything logged since CaptureLog.
std::string CapturedLog();
// How often text occurs in s.
size_t CountOccurrences(const std::string& s, const std::string& text);

}  // namespace qmtest

// In a TEST body: binds `var` to the fixture's path or skips the test with
// the reason the fixture could not be built.
#define QM_FIXTURE(var, name)                                  \
  std::string var;                                             \
  do {                                                         \
    std::string qm_skip_reason_;                               \
    var = ::qmtest::FixturePath(name, &qm_skip_reason_);       \
    if (var.empty()) GTEST_SKIP() << qm_skip_reason_;          \
  } while (0)

// In a TEST body: makes `var`, a read-only loop device over image, or skips
// the test saying why none can be made here.
#define QM_LOOP_DEVICE(var, image)                                         \
  ::qmtest::LoopDevice var(image);                                         \
  if (!var.ok()) GTEST_SKIP() << var.skipReason()
