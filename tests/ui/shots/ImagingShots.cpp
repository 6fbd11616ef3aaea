// imaging.png and imaged.png: "Create disk image..." over the card with two
// failing areas, slowed down: the panel part way through the copying pass
// (a failed area still to be split shows yellow on the map strip), then at
// the end with the unreadable areas red and "Scan the image now".
#include <QProgressBar>
#include <QTimer>
#include <chrono>

#include "FaultInjectingDev.h"
#include "ScreenshotShot.h"
#include "TestSupport.h"
#include "storage/enum/DeviceRecord.h"
#include "ui/CardMainFrame.h"
#include "ui/CardPartiPage.h"
#include "ui/WizardButton.h"
#include "ui/devices/ImagingPanel.h"

namespace {

bool ImagingShots(ShotContext& c) {
  qmtest::CFaultInjectingDev slow(c.Card()->device.get());
  slow.SetReadDelay(std::chrono::milliseconds(40));
  slow.FailSectors(20000, 16);
  slow.FailSectors(90000, 300);
  qmtest::TempDir dir;
  bool running = false;
  bool ended = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* panel = c.Frame().findChild<CImagingPanel*>();
    if (!panel) return;
    if (!running && panel->Bar()->value() >= 450) {
      running = c.Save(QStringLiteral("imaging"));
      slow.SetReadDelay(std::chrono::milliseconds(0));
    }
    if (running && !ended && panel->ScanButton()->isVisible()) {
      ended = c.Save(QStringLiteral("imaged"));
      panel->CloseButton()->click();
    }
  });
  watch.start(20);
  c.Home()->CreateDiskImage(&slow, std::string(), QString::fromStdString((dir.path() / "card.img").string()));
  return running && ended;
}

}  // namespace

QM_SCREENSHOT(15, ImagingShots, QStringLiteral("imaging"), QStringLiteral("imaged"));
