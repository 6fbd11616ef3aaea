// The writer's progress on its way to the one-file dialog. Called on the
// writer's thread.
#pragma once

#include "scan/IFileRecoverCallback.h"

class CRBClickRecoverFileDlg;

class CRBClickRecoverFileCallback : public IFileRecoverCallback {
public:
  explicit CRBClickRecoverFileCallback(CRBClickRecoverFileDlg* dialog) : dialog_(dialog) {}

  int BeginRecovery(int fileCount, uint64_t byteCount) override;
  int FileDone(int n) override;
  int BytesWritten(uint64_t n) override;
  int BytesUnwritten(uint64_t n) override;
  int SetCurrentFile(const wchar_t* name) override;
  int Poll() override;

private:
  CRBClickRecoverFileDlg* dialog_;
};
