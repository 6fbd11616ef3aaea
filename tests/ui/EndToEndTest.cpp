// SCAN from the home page on disk images: the scan and the tree build run
// through their panels and the browser page opens on what was found; an
// empty image says "No files found"; a cancelled build leaves the home page
// as it was, without a message.
#include <QProgressBar>
#include <QTest>

#include "FaultInjectingDev.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "fs/FileNode.h"
#include "storage/enum/DeviceRecord.h"
#include "ui/scanning/BuildDirectoryDlg.h"
#include "ui/browser/CardFileBrowserPage.h"
#include "ui/frame/CardMainFrame.h"
#include "ui/devices/CardPartiPage.h"
#include "ui/frame/DRRecModeController.h"
#include "ui/devices/DeviceRowListModel.h"
#include "ui/widgets/DiskListCtrl.h"
#include "ui/browser/FileListModel.h"
#include "ui/scanning/IntelligentSearchingDialog.h"
#include "ui/scanning/ScanProgressSession.h"
#include "ui/widgets/UiText.h"
#include "ui/frame/WizardButton.h"

namespace {

SystemPaths NoDisks() { return {"/nonexistent/sys", "/nonexistent/dev", "/nonexistent/mountinfo"}; }

// Notes which panels showed while a scan ran.
class PanelWatch : public QObject {
public:
  explicit PanelWatch(QWidget* frame) : frame_(frame) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (auto* p = frame_->findChild<CIntelligentSearchingDialog*>(); p && p->isVisible()) scanSeen = true;
      if (auto* p = frame_->findChild<CBuildDirectoryDlg*>(); p && p->isVisible()) treeSeen = true;
      if (onTick) onTick();
    });
    timer_.start(5);
  }
  bool scanSeen = false;
  bool treeSeen = false;
  std::function<void()> onTick;

private:
  QWidget* frame_;
  QTimer timer_;
};

}  // namespace

class EndToEndTest : public QObject {
  Q_OBJECT

private slots:
  void scanningACardOpensTheBrowser() {
    QM_UI_FIXTURE(image, "ui_card");
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    CCardPartiPage* page = frame.HomePage();
    QVERIFY(page->OpenDiskImage(QString::fromStdString(image)));
    page->List()->SelectRow(-1);
    const DeviceRecord* card = page->Model()->Row(0).record;
    QVERIFY(card && card->device);

    // Slow reads keep the panels up long enough to be seen.
    qmtest::CFaultInjectingDev slow(card->device.get());
    slow.SetReadDelay(std::chrono::milliseconds(15));
    PanelWatch watch(&frame);
    page->ScanDevice(&slow, card);
    uitest::Settle();

    QVERIFY(watch.scanSeen);
    if (!watch.treeSeen) qInfo("the tree was built before the panel could show");
    auto* browser = qobject_cast<CCardFileBrowserPage*>(frame.Controller()->TopPage());
    QVERIFY(browser);
    QCOMPARE(frame.Controller()->PageCount(), 2);
    QVERIFY(!page->isVisible());
    QVERIFY(browser->Root()->GetFirstChild());
    QVERIFY(browser->ListModel(0) && browser->ListModel(0)->GetCount() > 0);
    QCOMPARE(browser->Partition(), card);
    // The panels are gone and the window takes input again.
    QVERIFY(!frame.findChild<CProgressPanel*>());
    QVERIFY(!frame.ProgressRunning());
    QVERIFY(browser->isEnabled() && page->isEnabled());
  }

  // Yes to the scan panel's question once the bar has moved: the scan
  // stops, and what it found up to then is built and shown.
  void aCancelledScanShowsWhatItFound() {
    QM_UI_FIXTURE(image, "ui_card");
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    CCardPartiPage* page = frame.HomePage();
    QVERIFY(page->OpenDiskImage(QString::fromStdString(image)));
    const DeviceRecord* card = page->Model()->Row(0).record;
    qmtest::CFaultInjectingDev slow(card->device.get());
    slow.SetReadDelay(std::chrono::milliseconds(15));
    uitest::MessageBoxAnswerer answers(QMessageBox::Yes);
    PanelWatch watch(&frame);
    bool asked = false;
    watch.onTick = [&] {
      auto* panel = frame.findChild<CIntelligentSearchingDialog*>();
      if (asked || !panel || !panel->isVisible() || panel->Bar()->value() <= 0) return;
      asked = true;
      panel->CancelButton()->click();
    };
    page->ScanDevice(&slow, card);
    uitest::Settle();
    QVERIFY(asked);
    QCOMPARE(answers.Texts(), QStringList{UiText(185)});
    // The card's files lie in its first few megabytes.
    auto* browser = qobject_cast<CCardFileBrowserPage*>(frame.Controller()->TopPage());
    QVERIFY(browser && browser->Root()->GetFirstChild());
    browser->Root()->RecomputeStatistics();
    QVERIFY(browser->Root()->Statistics().files > 0);
  }

  // SCAN on the row through the list's button selects the row and scans
  // the whole image, which holds nothing.
  void anEmptyImageFindsNothing() {
    qmtest::TempDir dir;
    const std::string image = (dir.path() / "blank.img").string();
    qmtest::WriteFileBytes(image, std::vector<uint8_t>(4 * 1024 * 1024, 0));
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    CCardPartiPage* page = frame.HomePage();
    QVERIFY(page->OpenDiskImage(QString::fromStdString(image)));
    page->ToggleLocalDrives();
    QCOMPARE(page->Model()->Row(0).kind, int(DEVICE_ROW_DISK));
    QCOMPARE(page->List()->SelectedRow(), -1);
    uitest::MessageBoxAnswerer answers;
    page->List()->resize(900, 400);
    QTest::mouseClick(page->List()->viewport(), Qt::LeftButton, {}, page->List()->ButtonRect(0, 3).center());
    QVERIFY(uitest::WaitFor([&] { return !answers.Texts().isEmpty(); }));
    QCOMPARE(answers.Texts(), QStringList{QStringLiteral("No files found")});
    QCOMPARE(answers.Captions(), QStringList{QStringLiteral("Quillmark Memory Card Recovery")});
    QCOMPARE(page->List()->SelectedRow(), 0);
    QCOMPARE(frame.Controller()->PageCount(), 1);
    QVERIFY(page->isVisible() && page->isEnabled());
  }

  void aCancelledBuildLeavesTheHomePageAsItWas() {
    QM_UI_FIXTURE(image, "ui_card");
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    CCardPartiPage* page = frame.HomePage();
    QVERIFY(page->OpenDiskImage(QString::fromStdString(image)));
    const DeviceRecord* card = page->Model()->Row(0).record;
    qmtest::CFaultInjectingDev slow(card->device.get());
    slow.SetReadDelay(std::chrono::milliseconds(10));
    PanelWatch watch(&frame);
    // What Yes on the tree panel's question does (the panel's own test
    // clicks it): the build answers -1 from then on.
    watch.onTick = [&] {
      if (auto* session = frame.findChild<CScanProgressSession*>()) session->BuildCallback().Cancel();
    };
    uitest::MessageBoxAnswerer answers;
    page->ScanDevice(&slow, card);
    uitest::Settle();
    QVERIFY(answers.Texts().isEmpty());
    QCOMPARE(frame.Controller()->PageCount(), 1);
    QVERIFY(page->isVisible() && page->isEnabled());
    QCOMPARE(page->Model()->GetCount(), 1);
  }
};

QTEST_MAIN(EndToEndTest)
#include "EndToEndTest.moc"
