// The file browser over the scanned card, the preview and the search:
//   browser-list.png    the photo folder as a list, one photo ticked
//   browser-thumbs.png  the same folder as thumbnails, with miniatures
//   preview-text.png    the note on the preview's Text page
//   preview-text-utf8.png a diary in UTF-8 (accents, CJK) on the Text page
//   preview-hex.png     a photo on the Hex page
//   preview-picture.png the same photo on the Picture page
//   search-date.png     the search dialog with "Date" open
#include <QCheckBox>
#include <QTabWidget>
#include <string>

#include "ScreenshotShot.h"
#include "UiTestSupport.h"
#include "fs/FileNode.h"
#include "scan/ReadFileToMemory.h"
#include "scan/RecoveryJob.h"
#include "storage/enum/DeviceRecord.h"
#include "ui/CardMainFrame.h"
#include "ui/DRFileBrowserPage.h"
#include "ui/DRFilePreviewDlg.h"
#include "ui/DiskListCtrl.h"
#include "ui/FileListModel.h"
#include "ui/SearchFileDlg.h"
#include "ui/SearchFilePanels.h"
#include "ui/StateTreeCtrl.h"
#include "ui/ThumbThreadCache.h"

namespace {

// The first node named name below from, depth first.
CFileNode* FindNamed(CFileNode* from, const std::wstring& name) {
  for (CFileNode* child = from->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (name == child->GetName()) return child;
    if (CFileNode* found = FindNamed(child, name)) return found;
  }
  return nullptr;
}

bool SavePreview(ShotContext& c, CFileNode* node, int tab, const QString& name) {
  RecoveryJob job;
  job.device = c.Card()->device.get();
  std::vector<uint8_t> bytes;
  if (!node || !ReadFileToMemory(job, node, &bytes)) return false;
  DRFilePreviewDlg dialog(&c.Frame(), std::move(bytes), QString::fromWCharArray(node->GetName()));
  dialog.Tabs()->setCurrentIndex(tab);
  dialog.show();
  uitest::Settle();
  return c.Save(name, &dialog);
}

bool BrowserShots(ShotContext& c) {
  CDRFileBrowserPage* page = c.ScanCard();
  if (!page) return false;
  CFileNode* root = page->Root();
  CFileNode* folder = FindNamed(root, L"100CANON");
  CFileNode* photo = FindNamed(root, L"IMG_0001.JPG");
  CFileNode* note = FindNamed(root, L"NOTES.TXT");
  CFileNode* diary = FindNamed(root, L"DIARY.TXT");
  if (!folder || !photo || !note || !diary) return false;

  page->PathTree()->setCurrentItem(page->PathTree()->ItemOf(folder));
  FileListModel* list = page->ListModel(0);
  list->SetCheckState(list->RowOf(photo), 0);
  page->List(0)->SelectRow(list->RowOf(photo));
  uitest::Settle();
  bool ok = c.Save(QStringLiteral("browser-list"));

  page->ToggleThumbnails();
  ThumbThreadCache* thumbs = page->Thumbnails(0);
  uitest::WaitFor([&] {
    for (int cell = 0; cell < list->GetCount(); ++cell) {
      if (!thumbs->IsCached(cell)) return false;
    }
    return true;
  });
  uitest::Settle();
  ok = c.Save(QStringLiteral("browser-thumbs")) && ok;
  page->ToggleThumbnails();
  list->SetCheckState(list->RowOf(photo), 0);

  ok = SavePreview(c, note, DRFilePreviewDlg::kTextTab, QStringLiteral("preview-text")) && ok;
  ok = SavePreview(c, diary, DRFilePreviewDlg::kTextTab, QStringLiteral("preview-text-utf8")) && ok;
  ok = SavePreview(c, photo, DRFilePreviewDlg::kHexTab, QStringLiteral("preview-hex")) && ok;
  ok = SavePreview(c, photo, DRFilePreviewDlg::kPictureTab, QStringLiteral("preview-picture")) && ok;

  std::vector<CFileNode*> results;
  CSearchFileDlg search(&c.Frame(), folder, root, &results);
  search.CheckPanel(CSearchFileDlg::kCheckDate)->Box()->setChecked(true);
  search.show();
  uitest::Settle();
  return c.Save(QStringLiteral("search-date"), &search) && ok;
}

}  // namespace

QM_SCREENSHOT(40, BrowserShots, QStringLiteral("browser-list"), QStringLiteral("browser-thumbs"),
              QStringLiteral("preview-text"), QStringLiteral("preview-text-utf8"), QStringLiteral("preview-hex"),
              QStringLiteral("preview-picture"), QStringLiteral("search-date"));
