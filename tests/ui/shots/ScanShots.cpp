// scan.png and tree.png: a real scan of the card, slowed down so that the
// scan panel shows a few seconds of progress (caught past a third of the
// bar), then the tree panel once its stage has run for a while. A build too
// quick to be caught is shown over a staged tree panel instead.
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "FaultInjectingDev.h"
#include "ScreenshotShot.h"
#include "UiTestSupport.h"
#include "app/StringTable.h"
#include "app/TextIds.h"
#include "fs/WorkerPump.h"
#include "storage/enum/DeviceRecord.h"
#include "ui/scanning/BuildDirectoryDlg.h"
#include "ui/frame/CardMainFrame.h"
#include "ui/devices/CardPartiPage.h"
#include "ui/frame/DRRecModeController.h"
#include "ui/scanning/IntelligentSearchingDialog.h"
#include "ui/scanning/ScanProgressSession.h"

namespace {

// The tree panel over a stage nearly half done, from a builder's worker.
bool StagedTreePanel(ShotContext& c) {
  CScanProgressSession session(&c.Frame());
  std::atomic<bool> grabbed{false};
  bool saved = false;
  QTimer grab;
  QObject::connect(&grab, &QTimer::timeout, [&] {
    CBuildDirectoryDlg* panel = session.TreePanel();
    if (grabbed || !panel || panel->Bar()->value() < 45) return;
    saved = c.Save(QStringLiteral("tree"));
    grabbed = true;
  });
  grab.start(20);
  RunOnWorkerAndPump([&] {
    IDIRBuildCallback* build = session.Progress().build;
    build->BeginStage(LoadText(qm::text::kBuildingFilesToDirectory), 100);
    for (int i = 0; i < 100 && !grabbed; ++i) {
      build->SetProgress(static_cast<uint64_t>(std::min(i, 46)));
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  });
  return saved;
}

bool ScanShots(ShotContext& c) {
  qmtest::CFaultInjectingDev slow(c.Card()->device.get());
  slow.SetReadDelay(std::chrono::milliseconds(220));
  bool scanSaved = false;
  bool treeSaved = false;
  QElapsedTimer clock;
  clock.start();
  QElapsedTimer treeShown;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* panel = c.Frame().findChild<CIntelligentSearchingDialog*>(); panel && !scanSaved) {
      if (clock.elapsed() > 2300 && panel->Bar()->value() * 100 >= panel->Bar()->maximum() * 35) {
        scanSaved = c.Save(QStringLiteral("scan"));
      }
    }
    auto* tree = c.Frame().findChild<CBuildDirectoryDlg*>();
    if (!tree || !tree->isVisible() || treeSaved) return;
    if (!treeShown.isValid()) treeShown.start();
    // Some progress and a second on the clock, or whatever shows after 4 s.
    const bool moved = tree->Bar()->value() > tree->Bar()->minimum() && treeShown.elapsed() > 1100;
    if (moved || treeShown.elapsed() > 4000) treeSaved = c.Save(QStringLiteral("tree"));
  });
  watch.start(20);
  c.Home()->ScanDevice(&slow, c.Card());
  watch.stop();
  uitest::Settle();
  if (treeSaved) return scanSaved;
  c.Frame().Controller()->ReturnHome();
  uitest::Settle();
  return StagedTreePanel(c) && scanSaved;
}

}  // namespace

QM_SCREENSHOT(20, ScanShots, QStringLiteral("scan"), QStringLiteral("tree"));
