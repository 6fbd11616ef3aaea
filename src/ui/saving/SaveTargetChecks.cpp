/*
 * Checks a chosen save folder before a save starts, showing each refusal or question as a message
 * box titled with the product name. CheckSaveTarget runs the checks in order and stops at the
 * first that fails. The order is the path itself, then the same-disk question, then the encryption
 * and FAT size checks when the target volume could be queried, then free space from a second
 * query.
 */
#include "ui/saving/SaveTargetChecks.h"

#include <QMessageBox>

#include "app/TextIds.h"
#include "fs/FileNode.h"
#include "ui/saving/CheckSavePath.h"
#include "ui/saving/IsTargetOnSource.h"
#include "ui/widgets/UiText.h"

namespace {

// Shows a modal box and returns the button pressed. Passing NoButton leaves the default choice to
// QMessageBox.
QMessageBox::StandardButton Show(QWidget* parent, QMessageBox::Icon icon, int text,
                                 QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) {
  QMessageBox box(icon, ProductName(), UiText(text), buttons, parent);
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

bool QueryVolume(const SaveSource& source, const std::string& path, TargetVolume* out) {
  // A query set on the source is used instead of QueryTargetVolume.
  return source.queryVolume ? source.queryVolume(path, out) : QueryTargetVolume(path, out);
}

CFileNode* FirstFileTooLargeForFat(CFileNode* root) {
  // Depth first in sibling order without recursion: a crafted disk can nest
  // folders very deep.
  std::vector<CFileNode*> pending{root ? root->GetFirstChild() : nullptr};
  while (!pending.empty()) {
    CFileNode* node = pending.back();
    if (!node) {
      pending.pop_back();
      continue;
    }
    // Advances this depth's cursor before descending, so the walk resumes at the next sibling once
    // the child's subtree is done.
    pending.back() = node->GetNextSibling();
    const IFileProperties* record = node->GetRecord();
    // A node with no record or no tick is skipped together with everything under it.
    if (!record || record->GetCheckState() == CHECK_NONE) continue;
    // Only files count, and a file of exactly kFatFileLimit bytes is already too large.
    if (!record->IsDirectory() && record->GetSize() >= kFatFileLimit) return node;
    pending.push_back(node->GetFirstChild());
  }
  return nullptr;
}

bool AskSaveOnSource(QWidget* parent) {
  return Show(parent, QMessageBox::Warning, qm::text::kTheDestinationPathYouHave, QMessageBox::Yes | QMessageBox::No,
              QMessageBox::No) == QMessageBox::Yes;
}

void ShowEncryptedNeedsNtfs(QWidget* parent, bool warning) {
  Show(parent, warning ? QMessageBox::Warning : QMessageBox::Information, qm::text::kEncryptedFileMustBeRecovered);
}

void ShowTooLargeForFat(QWidget* parent) { Show(parent, QMessageBox::NoIcon, qm::text::kTheFileSystemOfThe); }

void ShowNotEnoughSpace(QWidget* parent) { Show(parent, QMessageBox::Warning, qm::text::kTheFreeSpaceIsNot); }

bool CheckSaveTarget(QWidget* parent, const SaveSource& source, CFileSystemNode* root, const QString& path) {
  if (const int code = CheckSavePath(path); code != SAVE_PATH_OK) {
    ShowSavePathMessage(parent, code);
    return false;
  }
  if (IsTargetOnSource(source.device, path, source.mode, source.chosen, source.devices) && !AskSaveOnSource(parent)) {
    return false;
  }
  TreeStatistics stats;
  root->GetTreeStatistics(&stats);
  TargetVolume volume;
  const bool known = QueryVolume(source, path.toStdString(), &volume);
  // Both file-system checks need the volume's type, so they are skipped when the query fails.
  if (stats.checkedEncryptedFiles > 0 && known && !IsNtfsFileSystem(volume.fileSystem)) {
    ShowEncryptedNeedsNtfs(parent, false);
    return false;
  }
  if (known && IsFatFileSystem(volume.fileSystem) && FirstFileTooLargeForFat(root)) {
    ShowTooLargeForFat(parent);
    return false;
  }
  // Asked again: the first answer may be old by now. A failed query leaves
  // no free bytes.
  QueryVolume(source, path.toStdString(), &volume);
  // The free space is compared with all ticked bytes; a save needing exactly the free bytes
  // passes.
  if (volume.freeBytes < stats.checkedBytes) {
    ShowNotEnoughSpace(parent);
    return false;
  }
  return true;
}
