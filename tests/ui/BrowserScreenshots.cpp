// Renders the file browser's windows into PNG files for screenshots.sh:
// the list, the thumbnails, the three preview pages and the search dialog
// with "Date" open, over a scan of the ui_browser card.
//   qm_ui_browser_screenshots CARD_IMAGE OUTDIR
#include <QApplication>
#include <QTabWidget>
#include <cstdio>
#include <memory>

#include "BrowserTestTree.h"
#include "UiTestSupport.h"
#include "fs/FileNode.h"
#include "scan/ReadFileToMemory.h"
#include "scan/RecoveryJob.h"
#include "storage/DiskDev.h"
#include "ui/CardFileBrowserPage.h"
#include "ui/CardMainFrame.h"
#include "ui/DRFilePreviewDlg.h"
#include "ui/DiskListCtrl.h"
#include "ui/FileListModel.h"
#include "ui/SearchFileDlg.h"
#include "ui/SearchFilePanels.h"
#include "ui/StateTreeCtrl.h"
#include "ui/ThumbThreadCache.h"
#include "ui/WizardBtnGroup.h"

#include <QCheckBox>

namespace {

// Reports each file on stdout as written or not. grab renders the widget as it stands at that
// moment.
bool Save(QWidget& window, const QString& dir, const char* name) {
  const QString path = dir + QLatin1Char('/') + QLatin1String(name);
  const bool ok = window.grab().save(path, "PNG");
  std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
  return ok;
}

// Reads the whole file from the device into memory through a RecoveryJob that carries only the
// device, then opens the preview on the chosen page. Returns false when node is null or the read
// fails.
bool SavePreview(CFileNode* node, IStorageDev* device, int tab, const QString& dir, const char* name) {
  RecoveryJob job;
  job.device = device;
  std::vector<uint8_t> bytes;
  if (!node || !ReadFileToMemory(job, node, &bytes)) return false;
  DRFilePreviewDlg dialog(nullptr, std::move(bytes), QString::fromWCharArray(node->GetName()));
  dialog.Tabs()->setCurrentIndex(tab);
  dialog.show();
  uitest::Settle();
  return Save(dialog, dir, name);
}

}  // namespace

// Exit codes are 2 for wrong usage, 1 when no files are found or any screenshot fails, and 0
// otherwise.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: qm_ui_browser_screenshots CARD_IMAGE OUTDIR\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[2]);
  CDiskDev device(argv[1]);
  CFileSystemNode* root = browsertest::ScanCard(&device);
  // Without a first child there is no card node, and every Find below would start from null.
  if (!root || !root->GetFirstChild()) {
    std::fprintf(stderr, "no files found on %s\n", argv[1]);
    return 1;
  }
  CFileNode* card = root->GetFirstChild();
  CFileNode* canon = browsertest::Find(card, L"DCIM/100CANON");
  CFileNode* notes = browsertest::Find(card, L"Holiday/NOTES.TXT");
  CFileNode* photo = browsertest::Find(card, L"DCIM/100CANON/IMG_0001.JPG");

  CCardMainFrame frame(QStringLiteral("Quillmark Memory Card Recovery"), nullptr,
                       SystemPaths{"/nonexistent/sys", "/nonexistent/dev", "/nonexistent/mountinfo"});
  frame.resize(1000, 680);
  frame.show();
  auto* page = new CCardFileBrowserPage(&frame, new CCardWizardBtns, root, &device, nullptr);
  page->setGeometry(0, 0, frame.width(), frame.height());
  page->show();
  page->raise();
  uitest::Settle();

  // The photo folder, one photo ticked, as a list and as thumbnails.
  page->PathTree()->setCurrentItem(page->PathTree()->ItemOf(canon));
  // Ticks the photo and selects its row, so the list shot shows both.
  page->ListModel(0)->SetCheckState(page->ListModel(0)->RowOf(photo), 0);
  page->List(0)->SelectRow(page->ListModel(0)->RowOf(photo));
  uitest::Settle();
  bool ok = Save(frame, out, "browser-list.png");
  page->ToggleThumbnails();
  ThumbThreadCache* thumbs = page->Thumbnails(0);
  const int count = page->ListModel(0)->GetCount();
  // Waits for every cell's miniature before grabbing, so the thumbnail shot has no blank cells.
  // WaitFor's result is ignored, so a timeout still takes the shot.
  uitest::WaitFor([&] {
    for (int cell = 0; cell < count; ++cell) {
      if (!thumbs->IsCached(cell)) return false;
    }
    return true;
  });
  uitest::Settle();
  // ok sits on the right of &&, so each later screenshot is still taken after an earlier one
  // fails.
  ok = Save(frame, out, "browser-thumbs.png") && ok;

  ok = SavePreview(notes, &device, DRFilePreviewDlg::kTextTab, out, "preview-text.png") && ok;
  ok = SavePreview(photo, &device, DRFilePreviewDlg::kHexTab, out, "preview-hex.png") && ok;
  ok = SavePreview(photo, &device, DRFilePreviewDlg::kPictureTab, out, "preview-picture.png") && ok;

  std::vector<CFileNode*> results;
  // The search dialog starts from the photo folder, and results receives whatever it finds.
  // Ticking Date opens that panel for the shot.
  CSearchFileDlg search(nullptr, canon, root, &results);
  search.CheckPanel(CSearchFileDlg::kCheckDate)->Box()->setChecked(true);
  search.show();
  uitest::Settle();
  ok = Save(search, out, "search-date.png") && ok;
  return ok ? 0 : 1;
}
