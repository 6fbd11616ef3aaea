#include "ui/saving/SingleFileSave.h"

#include <sys/stat.h>

#include <QFileInfo>
#include <QMessageBox>

#include "app/Log.h"
#include "app/TextIds.h"
#include "fs/FileNode.h"
#include "ui/frame/DRMainFrame.h"
#include "ui/saving/IsTargetOnSource.h"
#include "ui/saving/OutcomeListDlg.h"
#include "ui/saving/RBClickRecoverFileDlg.h"
#include "ui/saving/SavingTexts.h"
#include "ui/widgets/UiText.h"

namespace {

// Normal attributes: the owner may write and remove the file again, as a
// read-only record would otherwise leave it.
void MakeNormal(const QString& path) {
  struct stat info {};
  const std::string name = path.toStdString();
  if (lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode)) chmod(name.c_str(), (info.st_mode & 07777) | S_IWUSR);
}

}  // namespace

bool SaveSingleFile(QWidget* parent, const SaveSource& source, CFileNode* node, const QString& path) {
  const IFileProperties* record = node ? node->GetRecord() : nullptr;
  if (!record || path.isEmpty()) return false;
  if (IsTargetOnSource(source.device, path, source.mode, source.chosen, source.devices) && !AskSaveOnSource(parent)) {
    return false;
  }
  const std::string folder = QFileInfo(path).absolutePath().toStdString();
  TargetVolume volume;
  const bool known = QueryVolume(source, folder, &volume);
  if (record->GetSize() >= kFatFileLimit && IsFatFileSystem(volume.fileSystem)) {
    ShowTooLargeForFat(parent);
    return false;
  }
  if ((record->GetAttributes() & ATTR_ENCRYPTED) && known && !IsNtfsFileSystem(volume.fileSystem)) {
    ShowEncryptedNeedsNtfs(parent, true);
    return false;
  }
  if (!known) LogW(LOG_WARNING, L"GetDiskFreeSpaceEx is failed.");
  if (record->GetSize() > volume.freeBytes) {
    ShowNotEnoughSpace(parent);
    return false;
  }

  bool written;
  FileOutcome outcome;
  {
    // The main window takes no input and stays open meanwhile.
    auto* frame = qobject_cast<CDRMainFrame*>(parent);
    CRBClickRecoverFileDlg dialog(parent, source.device, node, path);
    if (frame) frame->BeginProgress(&dialog);
    written = dialog.RunSave();
    if (frame) frame->EndProgress(&dialog);
    outcome = dialog.Outcome();
  }
  // A file that failed or was aborted never reached the path: the writer
  // removed its temporary file, and what stood there before is untouched.
  if (!written) return false;
  MakeNormal(path);
  if (outcome.kind == FILE_DAMAGED) {
    const QString text = outcome.unreadableBytes > 0 && outcome.missingBytes == 0
                             ? FillText(qm::text::kTheFileWasSavedBut, {QString::number(outcome.unreadableBytes)})
                             : FillText(qm::text::kSavedButTheFileIs, {COutcomeListDlg::WhatHappened(outcome)});
    QMessageBox box(QMessageBox::Warning, ProductName(), text, QMessageBox::Ok, parent);
    box.exec();
    return true;
  }
  QMessageBox box(QMessageBox::Information, ProductName(), UiText(qm::text::kRecoverCompleted), QMessageBox::Ok,
                  parent);
  box.exec();
  return true;
}
