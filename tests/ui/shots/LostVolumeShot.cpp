// browser-lost-volume.png: a camera card whose partition table, boot
// sectors and FATs were wiped (the fat32_wiped_cards fixture, whose path
// screenshots.sh passes in QM_SHOT_LOST_VOLUME_CARD), opened as a disk
// image and scanned whole: the browser shows the rebuilt "Lost FAT32
// volume" with its photo folder, the deleted photos under their restored
// names in italics.
#include <cstdlib>

#include "ScreenshotShot.h"
#include "UiTestSupport.h"
#include "fs/FileNode.h"
#include "storage/DiskDev.h"
#include "ui/CardMainFrame.h"
#include "ui/CardPartiPage.h"
#include "ui/DRFileBrowserPage.h"
#include "ui/DRRecModeController.h"
#include "ui/DeviceRowListModel.h"
#include "ui/DiskListCtrl.h"
#include "ui/FileListModel.h"
#include "ui/StateTreeCtrl.h"

namespace {

CFileNode* FindFolder(CFileNode* from, const std::wstring& name) {
  for (CFileNode* child = from->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->IsFolder() && name == child->GetName()) return child;
    if (CFileNode* found = FindFolder(child, name)) return found;
  }
  return nullptr;
}

bool LostVolumeShot(ShotContext& c) {
  const char* card = std::getenv("QM_SHOT_LOST_VOLUME_CARD");
  if (!card || !c.Home()->OpenDiskImage(QString::fromLocal8Bit(card))) return false;
  const DeviceRowListModel* model = c.Home()->Model();
  CDiskDev* disk = nullptr;
  for (int row = 0; row < model->GetCount() && !disk; ++row) {
    const DeviceRow& r = model->Row(row);
    if (r.disk && r.disk->GetPath() == card) disk = r.disk;
  }
  if (!disk) return false;
  c.Home()->ScanDevice(disk, nullptr);
  uitest::Settle();
  auto* page = qobject_cast<CDRFileBrowserPage*>(c.Frame().Controller()->TopPage());
  CFileNode* folder = page ? FindFolder(page->Root(), L"100CANON") : nullptr;
  if (!folder) return false;
  page->PathTree()->setCurrentItem(page->PathTree()->ItemOf(folder));
  FileListModel* list = page->ListModel(0);
  for (int row = 0; row < list->GetCount(); ++row) {
    if (list->IsTextItalic(row, FILE_COLUMN_NAME)) {
      page->List(0)->SelectRow(row);
      break;
    }
  }
  uitest::Settle();
  return c.Save(QStringLiteral("browser-lost-volume"));
}

}  // namespace

// Last: the opened image stays in the home page's list.
QM_SCREENSHOT(90, LostVolumeShot, QStringLiteral("browser-lost-volume"));
