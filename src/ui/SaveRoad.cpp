/*
 * Collects what the save roads need to know about the scanned device and starts them. SourceOf
 * fills a SaveSource from the frame's recovery-mode controller: the mode, the device list of page
 * 0 when that page is the home page, and the partition of the latest browser page showing this
 * device and root. The batch road hands that source to the save-path dialog, and MaySaveScanAt
 * tests a scan-file target against it. The single-file road asks for a name with a save dialog
 * before SaveSingleFile.
 */
#include "ui/SaveRoad.h"

#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QMimeDatabase>

#include "fs/FileNode.h"
#include "ui/CardPartiPage.h"
#include "ui/DRFileBrowserPage.h"
#include "ui/DRMainFrame.h"
#include "ui/DRRecModeController.h"
#include "ui/IsTargetOnSource.h"
#include "ui/SaveTargetChecks.h"
#include "ui/SelPathSaveFilesDlg.h"
#include "ui/SingleFileSave.h"
#include "ui/UiText.h"

namespace {

constexpr int kTextTypeFilter = 2114;
constexpr int kTextAllFiles = 2115;

// The scanned device as the frame's pages know it: the recovery mode, the
// home page's device list and the partition the user picked.
SaveSource SourceOf(CDRMainFrame* frame, CFileSystemNode* root, IStorageDev* device) {
  // Without a frame or a controller, only the device is set.
  SaveSource source;
  source.device = device;
  CDRRecModeController* controller = frame ? frame->Controller() : nullptr;
  if (!controller) return source;
  source.mode = controller->Mode();
  // The device list is borrowed from the home page, not copied.
  if (auto* home = qobject_cast<CCardPartiPage*>(controller->PageCount() ? controller->Page(0) : nullptr)) {
    source.devices = &home->Devices().devices;
  }
  // The pages are searched from the last one back, so the newest matching browser gives the
  // partition; a null root matches any browser of this device.
  for (int i = controller->PageCount() - 1; i >= 0; --i) {
    auto* browser = qobject_cast<CDRFileBrowserPage*>(controller->Page(i));
    if (browser && browser->Device() == device && (!root || browser->Root() == root)) {
      source.chosen = browser->Partition();
      break;
    }
  }
  return source;
}

CFileSystemNode* TreeRootOf(CFileNode* node) {
  CFileNode* top = node;
  while (top && top->GetParent()) top = top->GetParent();
  // A tree whose top is not a file-system root gives null, which SourceOf treats as matching any
  // browser of the device.
  return top && top->IsFileSystemRoot() ? static_cast<CFileSystemNode*>(top) : nullptr;
}

// The save-as dialog; "" when cancelled.
QString AskTargetFile(QWidget* parent, const QString& name) {
  // "photo.jpg" gives ".jpg" and the default suffix "jpg"; a name without a dot uses the whole
  // name in the filter and gets no default suffix.
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  const QString extension = dot >= 0 ? name.mid(dot) : name;
  const QString typeName = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({UiText(kTextTypeFilter).arg(typeName, extension), UiText(kTextAllFiles)});
  dialog.setDefaultSuffix(dot >= 0 ? extension.mid(1) : QString());
  dialog.selectFile(name);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

void StartRecoverCheckedFiles(CDRMainFrame* frame, CFileSystemNode* root, IStorageDev* device) {
  if (!root) return;
  CSelPathSaveFilesDlg dialog(frame, frame, root, SourceOf(frame, root, device));
  dialog.exec();
}

bool MaySaveScanAt(CDRMainFrame* frame, CFileSystemNode* root, IStorageDev* device, const QString& path) {
  // Without a device nothing can be overwritten, so the user is not asked.
  if (!device) return true;
  const SaveSource source = SourceOf(frame, root, device);
  return !IsTargetOnSource(device, QFileInfo(path).absolutePath(), source.mode, source.chosen, source.devices) ||
         AskSaveOnSource(frame);
}

void RecoverSingleFile(CDRMainFrame* frame, CFileNode* node, IStorageDev* device) {
  const IFileProperties* record = node ? node->GetRecord() : nullptr;
  // Folders and nodes without a record do nothing.
  if (!record || record->IsDirectory()) return;
  // The working folder is put back after the dialog and the save, whichever way they end.
  const QString workingFolder = QDir::currentPath();
  const QString path = AskTargetFile(frame, QString::fromWCharArray(record->GetName()));
  if (!path.isEmpty()) SaveSingleFile(frame, SourceOf(frame, TreeRootOf(node), device), node, path);
  QDir::setCurrent(workingFolder);
}
