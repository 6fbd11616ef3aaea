/*
 * Forwards each progress call of the writer to the saving dialog it was given and returns the
 * dialog's result unchanged; the dialog must outlive the callback, which keeps only a raw pointer.
 */
#include "ui/saving/FileRecoverCallback.h"

#include "ui/saving/RecoveringDlg.h"

int CFileRecoverCallback::BeginRecovery(int fileCount, uint64_t byteCount) {
  return dialog_->BeginRecovery(fileCount, byteCount);
}

int CFileRecoverCallback::FileDone(int n) { return dialog_->FileDone(n); }

int CFileRecoverCallback::BytesWritten(uint64_t n) { return dialog_->BytesWritten(n); }

int CFileRecoverCallback::BytesUnwritten(uint64_t n) { return dialog_->BytesUnwritten(n); }

int CFileRecoverCallback::SetCurrentFile(const wchar_t* name) { return dialog_->SetCurrentFile(name); }

int CFileRecoverCallback::Poll() { return dialog_->Poll(); }
