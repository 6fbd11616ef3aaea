// "Create disk image..." on the home page: the head-bar button, the panel
// over a card with failing sectors (its texts, its map strip), "Scan the
// image now" opening and scanning the image, Cancel and going on with the
// same file, and a refused file.
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "FaultInjectingDev.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "storage/DiskDev.h"
#include "storage/RescueMapFile.h"
#include "ui/frame/CardMainFrame.h"
#include "ui/devices/CardPartiPage.h"
#include "ui/browser/DRFileBrowserPage.h"
#include "ui/frame/DRRecModeController.h"
#include "ui/devices/DeviceRowListModel.h"
#include "ui/widgets/DiskListCtrl.h"
#include "ui/frame/HeadBar.h"
#include "ui/frame/HeadBarBtn.h"
#include "ui/frame/HeadBarBtns.h"
#include "ui/widgets/UiText.h"
#include "ui/frame/WizardButton.h"
#include "ui/devices/ImagingPanel.h"
#include "ui/widgets/RescueMapStrip.h"

namespace {

SystemPaths NoDisks() { return {"/nonexistent/sys", "/nonexistent/dev", "/nonexistent/mountinfo"}; }

constexpr int kCreateDiskImage = 49161;

// Watches for the imaging panel; once it shows its outcome, notes what it
// shows and presses the button choose() names.
class PanelWatcher : public QObject {
public:
  PanelWatcher(CCardMainFrame& frame, std::function<WizardButton*(CImagingPanel*)> choose)
      : frame_(frame), choose_(std::move(choose)) {
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start(20);
  }
  std::function<void(CImagingPanel*)> whileRunning;
  QString outcome;
  QString title;
  std::vector<QColor> columns;

private:
  void Poll() {
    auto* panel = frame_.findChild<CImagingPanel*>();
    if (!panel) return;
    if (!panel->ScanButton()->isVisible()) {
      if (whileRunning) whileRunning(panel);
      return;
    }
    outcome = panel->OutcomeText();
    title = panel->Title();
    columns = CRescueMapStrip::Columns(panel->Strip()->Blocks(), 200);
    timer_.stop();
    choose_(panel)->click();
  }

  CCardMainFrame& frame_;
  std::function<WizardButton*(CImagingPanel*)> choose_;
  QTimer timer_;
};

bool HasColor(const std::vector<QColor>& columns, char status) {
  return std::find(columns.begin(), columns.end(), CRescueMapStrip::ColorOf(status)) != columns.end();
}

}  // namespace

class DiskImagingTest : public QObject {
  Q_OBJECT

private slots:
  // The head-bar button, and what it says without a selected row.
  void theHeadBarOffersToCreateAnImage() {
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    CCardPartiPage* page = frame.HomePage();
    HeadBarBtn* button = page->HeadBar()->Buttons()->Button(kCreateDiskImage);
    QVERIFY(button);
    QCOMPARE(button->toolTip(), QStringLiteral("Create disk image..."));
    uitest::MessageBoxAnswerer answers;
    button->click();
    uitest::Settle();
    QCOMPARE(answers.Texts(), QStringList{UiText(3401)});
  }

  // A card with failing sectors: the panel ends saying how much could not
  // be read, its strip shows read and unreadable areas, and "Scan the image
  // now" adds the image to the list and scans it into the file browser,
// reading the sectors its map marks bad as unreadable.
  void anImageOfAFailingCardIsScannedAtOnce() {
    QM_UI_FIXTURE(card, "ui_card");
    qmtest::TempDir dir;
    const QString image = QString::fromStdString((dir.path() / "card.img").string());
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.resize(970, 680);
    frame.show();
    CCardPartiPage* page = frame.HomePage();
    CDiskDev disk(card);
    QVERIFY(disk.GetSectorCount() > 0);
    qmtest::CFaultInjectingDev failing(&disk);
    failing.FailSectors(3000, 8);
    failing.FailSectors(100000, 1);
    PanelWatcher watcher(frame, [](CImagingPanel* p) { return p->ScanButton(); });
    uitest::MessageBoxAnswerer answers;
    QVERIFY(page->CreateDiskImage(&failing, card, image));
    // The scan of the image (its volume is selected) reads its map: the
    // sectors missing from it are unreadable, as they were on the card.
    QCOMPARE(answers.Texts().size(), 1);
    QVERIFY2(answers.Texts()[0].startsWith(QStringLiteral("9 sectors of this device could not be read, in 2 ranges")),
             qPrintable(answers.Texts()[0]));
    QCOMPARE(watcher.title, UiText(3404));
    QCOMPARE(watcher.outcome, UiText(3429).arg(QStringLiteral("4.6 KB")));
    QVERIFY(HasColor(watcher.columns, '+'));
    QVERIFY(HasColor(watcher.columns, '-'));
    QVERIFY(!HasColor(watcher.columns, '?'));
    auto* browser = qobject_cast<CDRFileBrowserPage*>(frame.Controller()->TopPage());
    QVERIFY(browser);
    QCOMPARE(page->Model()->GetText(page->List()->SelectedRow(), DEVICE_COLUMN_INFO), QStringLiteral("card.img"));
    qm::RescueMap map;
    QVERIFY(qm::LoadRescueMap(image.toStdString() + ".map", &map));
    QCOMPARE(map.BytesWith('-'), uint64_t(9 * 512));
    QCOMPARE(map.currentStatus, '+');
  }

  // Cancel stops the run with a consistent image and map; the same file
  // chosen again goes on to the end.
  void cancelStopsAndTheSameFileGoesOn() {
    QM_UI_FIXTURE(card, "ui_card");
    qmtest::TempDir dir;
    const QString image = QString::fromStdString((dir.path() / "card.img").string());
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    CCardPartiPage* page = frame.HomePage();
    CDiskDev disk(card);
    QVERIFY(disk.GetSectorCount() > 0);
    qmtest::CFaultInjectingDev slow(&disk);
    slow.SetReadDelay(std::chrono::milliseconds(30));
    QString status;
    PanelWatcher stopper(frame, [](CImagingPanel* p) { return p->CloseButton(); });
    stopper.whileRunning = [&](CImagingPanel* panel) {
      if (panel->Bar()->value() >= 50 && panel->CancelButton()->isEnabled()) {
        status = panel->StatusText();
        panel->CancelButton()->click();
      }
    };
    QVERIFY(page->CreateDiskImage(&slow, card, image));
    QCOMPARE(stopper.title, UiText(3405));
    QCOMPARE(stopper.outcome, UiText(3427));
    QVERIFY2(status.startsWith(QStringLiteral("Rescued: ")), qPrintable(status));
    QVERIFY(HasColor(stopper.columns, '?'));
    QVERIFY(!frame.findChild<CImagingPanel*>());
    qm::RescueMap map;
    QVERIFY(qm::LoadRescueMap(image.toStdString() + ".map", &map));
    QCOMPARE(map.currentStatus, '?');
    const uint64_t rescued = map.BytesWith('+');
    QVERIFY(rescued > 0 && rescued < disk.GetSectorCount() * 512);

    slow.SetReadDelay(std::chrono::milliseconds(0));
    PanelWatcher closer(frame, [](CImagingPanel* p) { return p->CloseButton(); });
    QVERIFY(page->CreateDiskImage(&slow, card, image));
    QCOMPARE(closer.outcome, UiText(3428));
    QVERIFY(qm::LoadRescueMap(image.toStdString() + ".map", &map));
    QCOMPARE(map.BytesWith('+'), disk.GetSectorCount() * 512);
    QVERIFY(qmtest::ReadFileBytes(image.toStdString()) == qmtest::ReadFileBytes(card));
    QCOMPARE(frame.Controller()->TopPage(), static_cast<QWidget*>(page));
  }

  // A file that exists without a map is not overwritten.
  void anExistingFileIsRefused() {
    QM_UI_FIXTURE(card, "ui_card");
    qmtest::TempDir dir;
    const std::string path = (dir.path() / "photos.img").string();
    qmtest::WriteFileBytes(path, {1, 2, 3});
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    CDiskDev disk(card);
    QVERIFY(disk.GetSectorCount() > 0);
    uitest::MessageBoxAnswerer answers;
    QVERIFY(!frame.HomePage()->CreateDiskImage(&disk, card, QString::fromStdString(path)));
    QCOMPARE(answers.Texts(), QStringList{UiText(3416).arg(QString::fromStdString(path + ".map"))});
    QCOMPARE(qmtest::ReadFileBytes(path), (std::vector<uint8_t>{1, 2, 3}));
    QVERIFY(!std::filesystem::exists(path + ".map"));
  }

  // One bad sector of a 32 GB card still shows as a red column; columns
  // take the worst status of their part.
  void theStripShowsEveryBadSector() {
    std::vector<qm::RescueBlock> blocks = {
        {0, 1050000000, '+'}, {1050000000, 512, '-'}, {1050000512, 30950000000, '+'}};
    std::vector<QColor> columns = CRescueMapStrip::Columns(blocks, 320);
    QCOMPARE(columns.size(), size_t(320));
    QCOMPARE(std::count(columns.begin(), columns.end(), CRescueMapStrip::ColorOf('-')), 1);
    QCOMPARE(columns[10], CRescueMapStrip::ColorOf('-'));
    blocks = {{0, 100, '?'}, {100, 100, '*'}, {200, 200, '+'}};
    columns = CRescueMapStrip::Columns(blocks, 4);
    QCOMPARE(columns, (std::vector<QColor>{CRescueMapStrip::ColorOf('?'), CRescueMapStrip::ColorOf('*'),
                                           CRescueMapStrip::ColorOf('+'), CRescueMapStrip::ColorOf('+')}));
  }
};

QTEST_MAIN(DiskImagingTest)
#include "DiskImagingTest.moc"
