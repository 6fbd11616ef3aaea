// The progress callback of reads for thumbnails and previews: a read is
// never cancelled and reports nowhere.
#pragma once

#include "scan/IFileRecoverCallback.h"

class CBreviaryImageLoadCallback : public IFileRecoverCallback {
public:
  int BeginRecovery(int, uint64_t) override { return 0; }
  int FileDone(int) override { return 0; }
  int BytesWritten(uint64_t) override { return 0; }
  int BytesUnwritten(uint64_t) override { return 0; }
  int SetCurrentFile(const wchar_t*) override { return 0; }
  int Poll() override { return 0; }
};
