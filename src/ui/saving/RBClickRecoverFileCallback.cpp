/*
 * Forwards each progress call from the writer to the one-file dialog. It drops the file index and
 * the file count, and returns the dialog's answer unchanged, so the dialog's -1 after Abort
 * reaches the writer.
 */
#include "ui/saving/RBClickRecoverFileCallback.h"

#include "ui/saving/RBClickRecoverFileDlg.h"

int CRBClickRecoverFileCallback::BeginRecovery(int, uint64_t byteCount) { return dialog_->BeginRecovery(byteCount); }

int CRBClickRecoverFileCallback::FileDone(int) { return dialog_->FileDone(); }

int CRBClickRecoverFileCallback::BytesWritten(uint64_t n) { return dialog_->BytesWritten(n); }

int CRBClickRecoverFileCallback::BytesUnwritten(uint64_t n) { return dialog_->BytesUnwritten(n); }

int CRBClickRecoverFileCallback::SetCurrentFile(const wchar_t* name) { return dialog_->SetCurrentFile(name); }

int CRBClickRecoverFileCallback::Poll() { return dialog_->Poll(); }
