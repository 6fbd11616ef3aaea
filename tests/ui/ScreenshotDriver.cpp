// Renders the windows of the desktop application into PNG files for
// screenshots.sh: the home page over a machine tree, the scan panel in the
// middle of a real scan of the card, and the tree panel.
//   qm_ui_screenshots MACHINE_TREE OUTDIR
// MACHINE_TREE holds sys/, dev/ and mountinfo; its first removable card is
// scanned.
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <thread>

#include "FaultInjectingDev.h"
#include "UiTestSupport.h"
#include "app/DRConfig.h"
#include "app/StringTable.h"
#include "fs/WorkerPump.h"
#include "storage/enum/DeviceRecord.h"
#include "ui/BuildDirectoryDlg.h"
#include "ui/CardMainFrame.h"
#include "ui/CardPartiPage.h"
#include "ui/DRRecModeController.h"
#include "ui/DeviceRowListModel.h"
#include "ui/DiskListCtrl.h"
#include "ui/IntelligentSearchingDialog.h"
#include "ui/ScanProgressSession.h"

namespace {

bool Save(QWidget& frame, const QString& dir, const char* name) {
  const QString path = dir + QLatin1Char('/') + QLatin1String(name);
  const bool ok = frame.grab().save(path, "PNG");
  std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
  return ok;
}

// The tree panel over a stage half done, from a builder's worker thread.
void StagedTreePanel(CCardMainFrame& frame, const QString& dir, bool* saved) {
  CScanProgressSession session(&frame);
  std::atomic<bool> grabbed{false};
  QTimer grab;
  QObject::connect(&grab, &QTimer::timeout, [&] {
    CBuildDirectoryDlg* panel = session.TreePanel();
    if (grabbed || !panel || panel->Bar()->value() < 45) return;
    *saved = Save(frame, dir, "tree.png");
    grabbed = true;
  });
  grab.start(20);
  RunOnWorkerAndPump([&] {
    IDIRBuildCallback* build = session.Progress().build;
    build->BeginStage(LoadText(1604), 100);
    for (int i = 0; i < 100 && !grabbed; ++i) {
      build->SetProgress(static_cast<uint64_t>(std::min(i, 46)));
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: qm_ui_screenshots MACHINE_TREE OUTDIR\n");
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
  for (int row = 0; row < model->GetCount() && !card; ++row) {
    if (model->Row(row).kind == DEVICE_ROW_RECORD) {
      card = model->Row(row).record;
      home->List()->SelectRow(row);
    }
  }
  if (!card) {
    std::fprintf(stderr, "no card in %s\n", tree.c_str());
    return 1;
  }
  uitest::Settle();
  bool ok = Save(frame, out, "home.png");

  // A real scan of the card, slowed down so that the panel shows a few
  // seconds of progress.
  qmtest::CFaultInjectingDev slow(card->device.get());
  slow.SetReadDelay(std::chrono::milliseconds(220));
  bool scanSaved = false;
  bool treeSaved = false;
  QElapsedTimer clock;
  clock.start();
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* panel = frame.findChild<CIntelligentSearchingDialog*>(); panel && !scanSaved) {
      if (clock.elapsed() > 2300 && panel->Bar()->value() * 100 >= panel->Bar()->maximum() * 35) {
        scanSaved = Save(frame, out, "scan.png");
      }
    }
    if (auto* panel = frame.findChild<CBuildDirectoryDlg*>(); panel && !treeSaved && panel->isVisible()) {
      treeSaved = Save(frame, out, "tree.png");
    }
  });
  watch.start(20);
  home->ScanDevice(&slow, card);
  watch.stop();
  uitest::Settle();
  // Back to the home page for the tree panel when the build was too quick
  // to be caught.
  frame.Controller()->ReturnHome();
  uitest::Settle();
  if (!treeSaved) StagedTreePanel(frame, out, &treeSaved);
  return ok && scanSaved && treeSaved ? 0 : 1;
}
