// Progress of a tree build, and its cancellation.
#pragma once

#include <cstdint>
#include <string>

class IDIRBuildCallback {
public:
  virtual ~IDIRBuildCallback() = default;
  // Sets the caption and a range 0..total; resets position and elapsed time.
  virtual int BeginStage(const std::wstring& caption, uint64_t total) = 0;
  virtual int Advance(uint64_t n) = 0;
  virtual int SetProgress(uint64_t n) = 0;
  virtual int EndStage() = 0;
  // -1 once the user asked to cancel, otherwise 0.
  virtual int Poll() = 0;
  virtual std::wstring LoadText(int id) = 0;
};
