// Progress of a recovery run, called on the recovery worker. Every
// operation returns -1 once the user asked to cancel, otherwise 0.
#pragma once

#include <cstdint>

class IFileRecoverCallback {
public:
  virtual ~IFileRecoverCallback() = default;
  virtual int BeginRecovery(int fileCount, uint64_t byteCount) = 0;
  virtual int FileDone(int n) = 0;
  virtual int BytesWritten(uint64_t n) = 0;
  // Takes back n bytes reported as written too many.
  virtual int BytesUnwritten(uint64_t n) = 0;
  virtual int SetCurrentFile(const wchar_t* name) = 0;
  virtual int Poll() = 0;
};
