// The writer's progress on its way to the saving dialog. Called on the
// writer's thread; the dialog keeps its own lock.
#pragma once

#include "scan/IFileRecoverCallback.h"

class CRecoveringDlg;

class CFileRecoverCallback : public IFileRecoverCallback {
public:
  explicit CFileRecoverCallback(CRecoveringDlg* dialog) : dialog_(dialog) {}

  int BeginRecovery(int fileCount, uint64_t byteCount) override;
  int FileDone(int n) override;
  int BytesWritten(uint64_t n) override;
  int BytesUnwritten(uint64_t n) override;
  int SetCurrentFile(const wchar_t* name) override;
  int Poll() override;

private:
  CRecoveringDlg* dialog_;
};
