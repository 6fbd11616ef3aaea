// Renders the saving dialogs into PNG files for screenshots.sh: the
// save-path dialog with a folder chosen, the saving dialog in the middle of
// a run over the scanned card, and the result dialog.
//   qm_ui_save_screenshots MACHINE_TREE OUTDIR
// MACHINE_TREE holds sys/, dev/ and mountinfo; its first removable card is
// scanned and every file found is saved into a temporary folder.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "FaultInjectingDev.h"
#include "UiTestSupport.h"
#include "app/DRConfig.h"
#include "fs/FileNode.h"
#include "storage/enum/DeviceRecord.h"
#include "ui/CardFileBrowserPage.h"
#include "ui/CardMainFrame.h"
#include "ui/CardPartiPage.h"
#include "ui/DRRecModeController.h"
#include "ui/DeviceRowListModel.h"
#include "ui/RecoveringDlg.h"
#include "ui/SaveCompleteDlg.h"
#include "ui/SaveRoad.h"
#include "ui/SelPathSaveFilesDlg.h"
#include "ui/ShellTreeCtrl.h"

namespace {

// Builds dir/name from the name as given, so the caller supplies the ".png". It prints whether the
// write worked, and a false return leaves the caller's flag unset so the next poll tries again.
bool Save(QWidget* window, const QString& dir, const char* name) {
  const QString path = dir + QLatin1Char('/') + QLatin1String(name);
  const bool ok = window->grab().save(path, "PNG");
  std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
  return ok;
}

// Returns the first visible top-level widget that qobject_casts to T, or null when no such dialog
// is showing. The watch below polls with it to find whichever dialog the saving has opened.
template <class T>
T* Visible() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
  }
  return nullptr;
}

// Opens the folders of path from "/" in the tree and selects the last.
void SelectInTree(CShellTreeCtrl* tree, const QString& path) {
  // Walks down from the tree's computer item, one non-empty path part at a time. For example,
  // "/tmp/x/Recovered" gives the parts tmp, x and Recovered, and each matching item is expanded
  // before its children are compared.
  QTreeWidgetItem* item = tree->ComputerItem();
  for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    item->setExpanded(true);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < item->childCount() && !next; ++i) {
      if (item->child(i)->text(0) == part) next = item->child(i);
    }
    // When a part has no child with that text, the walk stops and the deepest folder matched so
    // far is the one selected.
    if (!next) break;
    item = next;
  }
  tree->setCurrentItem(item);
  tree->scrollToItem(item);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // This is checked after QApplication is built because QApplication removes the arguments it
  // consumes from argc.
  if (argc != 3) {
    std::fprintf(stderr, "usage: qm_ui_save_screenshots MACHINE_TREE OUTDIR\n");
    return 2;
  }
  const std::string tree = argv[1];
  const QString out = QString::fromLocal8Bit(argv[2]);
  CCardMainFrame frame(QString::fromStdWString(GetConfig().WindowCaption()), nullptr,
                       SystemPaths{tree + "/sys", tree + "/dev", tree + "/mountinfo"});
  frame.show();
  uitest::Settle();
  CCardPartiPage* home = frame.HomePage();
  const DeviceRowListModel* model = home->Model();
  const DeviceRecord* card = nullptr;
  // The first row of kind DEVICE_ROW_RECORD is taken as the card, and the loop condition stops the
  // search there.
  for (int row = 0; row < model->GetCount() && !card; ++row) {
    if (model->Row(row).kind == DEVICE_ROW_RECORD) card = model->Row(row).record;
  }
  if (!card) {
    std::fprintf(stderr, "no card in %s\n", tree.c_str());
    return 1;
  }
  home->ScanDevice(card->device.get(), card);
  uitest::Settle();
  // A scan that finds files leaves the browser page on top, so any other top page means nothing
  // was found.
  auto* browser = qobject_cast<CCardFileBrowserPage*>(frame.Controller()->TopPage());
  if (!browser) {
    std::fprintf(stderr, "the scan found nothing\n");
    return 1;
  }
  CFileSystemNode* root = browser->Root();
  // Ticks the whole tree with CHECK_FULL from the root, so every file the scan found is saved.
  root->SetCheckState(root, false, CHECK_FULL);

  // The temporary directory is removed when main returns. The Recovered folder is created so that
  // it exists for the path dialog's tree to select.
  QTemporaryDir target;
  const QString folder = target.path() + QStringLiteral("/Recovered");
  QDir().mkpath(folder);
  // Slow reads keep the saving dialog up past its first estimate.
  qmtest::CFaultInjectingDev slow(card->device.get());
  // A delay of 900 ms on each read keeps the saving dialog open for the 6.2 s wait below.
  slow.SetReadDelay(std::chrono::milliseconds(900));

  // Each flag stays false until its PNG is written, so each dialog is grabbed at most once.
  bool pathSaved = false, savingSaved = false, resultSaved = false;
  QElapsedTimer clock;
  QTimer watch;
  // The timer keeps firing while StartRecoverCheckedFiles runs below, and this handler does all
  // the dialog work in that time.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* pick = Visible<CSelPathSaveFilesDlg>(); pick && !pathSaved) {
      SelectInTree(pick->Tree(), folder);
      uitest::Settle();
      pathSaved = Save(pick, out, "save-path.png");
      // The clock starts as OK is pressed, so the saving shot is measured from the start of the
      // saving.
      clock.start();
      // A queued click runs from the event loop after this handler returns, rather than inside it.
      QMetaObject::invokeMethod(pick->OkButton(), &QPushButton::click, Qt::QueuedConnection);
    }
    // The saving dialog is grabbed only after 6.2 s and once its bar has moved above 0, so the
    // picture shows a run in progress.
    if (auto* saving = Visible<CRecoveringDlg>(); saving && !savingSaved && clock.elapsed() > 6200 &&
                                                  saving->Bar()->value() > 0) {
      savingSaved = Save(saving, out, "saving.png");
    }
    if (auto* result = Visible<CSaveCompleteDlg>(); result && !resultSaved) {
      resultSaved = Save(result, out, "result.png");
      // Closing the result dialog lets the saving call return.
      QMetaObject::invokeMethod(result->OkButton(), &QPushButton::click, Qt::QueuedConnection);
    }
  });
  watch.start(50);
  StartRecoverCheckedFiles(&frame, root, &slow);
  // The watch is stopped as soon as the saving call returns, so every grab has to happen while
  // that call is running.
  watch.stop();
  if (!savingSaved) std::fprintf(stderr, "the saving ended before it could be caught\n");
  // The exit status is 0 only when all three PNGs were written.
  return pathSaved && savingSaved && resultSaved ? 0 : 1;
}
