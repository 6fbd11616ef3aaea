// The scan and tree panels with their callbacks: placement, the bar's
// scale, the 301 ms filter and the time-left text, the elapsed times,
// Enter and Escape (which asks as Cancel does), and both cancel questions.
#include <QKeyEvent>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <thread>

#include "UiTestSupport.h"
#include "fs/WorkerPump.h"
#include "ui/scanning/BuildDirectoryDlg.h"
#include "ui/frame/CardMainFrame.h"
#include "ui/devices/CardPartiPage.h"
#include "ui/scanning/DIRBuildCallback.h"
#include "ui/scanning/IntelligentSearchCallback.h"
#include "ui/scanning/IntelligentSearchingDialog.h"
#include "ui/frame/MaskWnd.h"
#include "ui/scanning/ScanEstimate.h"
#include "ui/scanning/ScanProgressSession.h"
#include "ui/widgets/UiText.h"
#include "ui/frame/WizardButton.h"

namespace {

SystemPaths NoDisks() { return {"/nonexistent/sys", "/nonexistent/dev", "/nonexistent/mountinfo"}; }

// Fn captures this, so moving now forward changes what every callback built from it reads. The
// clock is declared before its callback and so outlives it.
struct FakeClock {
  int64_t now = 1000000;
  CIntelligentSearchCallback::Clock Fn() {
    return [this] { return now; };
  }
};

}  // namespace

class ProgressPanelsTest : public QObject {
  Q_OBJECT

private slots:
  // The scale is chosen so the bar's maximum stays at 1000 or below, with integer division. 1000
  // fits with scale 1. 1001 needs scale 10, and 1001 / 10 = 100. 10010 needs 100, and 10010 / 100
  // = 100. A range of 0 keeps scale 1 with a maximum of 0.
  void scale_data() {
    QTest::addColumn<quint64>("high");
    QTest::addColumn<quint64>("scale");
    QTest::addColumn<int>("barMaximum");
    QTest::newRow("1000") << quint64(1000) << quint64(1) << 1000;
    QTest::newRow("1001") << quint64(1001) << quint64(10) << 100;
    QTest::newRow("10,001") << quint64(10001) << quint64(10) << 1000;
    QTest::newRow("10,010") << quint64(10010) << quint64(100) << 100;
    QTest::newRow("empty") << quint64(0) << quint64(1) << 0;
  }
  void scale() {
    QFETCH(quint64, high);
    QFETCH(quint64, scale);
    QFETCH(int, barMaximum);
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    CIntelligentSearchCallback callback;
    CIntelligentSearchingDialog panel(&frame, &callback);
    // The bar is updated through the event loop, so Settle must run before its maximum is read.
    callback.SetRange(0, high);
    uitest::Settle();
    QCOMPARE(callback.Scale(), scale);
    QCOMPARE(panel.Bar()->maximum(), barMaximum);
    QCOMPARE(ProgressScale(5, 3), quint64(1));
  }

  void panelsSitOverTheListArea() {
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    CIntelligentSearchCallback callback;
    CIntelligentSearchingDialog panel(&frame, &callback);
    uitest::Settle();
    // The panel's width is taken from the frame's width and its top from the frame's height. The
    // resize to 800 by 600 below checks that both follow the frame.
    QCOMPARE(panel.geometry(), QRect(247, 680 - 87, 970 - 247 - 7, 80));
    QCOMPARE(panel.Bar()->geometry(), QRect(16, 48, panel.width() - 178, 18));
    QCOMPARE(panel.CancelButton()->geometry(), QRect(panel.width() - 129, 42, 100, 28));
    QCOMPARE(panel.Title(), QStringLiteral("Full Scan"));
    // While the panel is shown, the mask covers the whole frame, and it is resized along with the
    // frame.
    QCOMPARE(panel.Mask()->geometry(), frame.rect());
    QVERIFY(panel.Mask()->isVisible());
    frame.resize(800, 600);
    uitest::Settle();
    QCOMPARE(panel.geometry(), QRect(247, 600 - 87, 800 - 247 - 7, 80));
    QCOMPARE(panel.Mask()->geometry(), frame.rect());
  }

  // Updates within 301 ms of the last one shown are dropped; the first call
  // only starts that clock. The estimate reads "Calculating..." until it is
  // first non-zero, and 0:0:0 after that.
  void updatesAndTheEstimate() {
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    FakeClock clock;
    CIntelligentSearchCallback callback(clock.Fn());
    CIntelligentSearchingDialog panel(&frame, &callback);
    callback.SetRange(0, 1000);
    callback.SetPosition(10);
    uitest::Settle();
    // The first SetPosition only starts the 301 ms clock, so the bar stays at 0.
    QCOMPARE(panel.Bar()->value(), 0);
    QCOMPARE(panel.EstimateText(), QStringLiteral("Calculating..."));
    // 300 ms is one short of the filter, so position 20 is dropped as well.
    clock.now += 300;
    callback.SetPosition(20);
    uitest::Settle();
    QCOMPARE(panel.Bar()->value(), 0);
    clock.now += 1;  // 301 ms after the first call
    callback.SetPosition(999);
    uitest::Settle();
    QCOMPARE(panel.Bar()->value(), 999);
    // 1 of 1000 left after 301 ms: (1 * 3 / 999) * 100 = 0.
    QCOMPARE(panel.EstimateText(), QStringLiteral("Calculating..."));
    clock.now += 100000;
    // The position drops from 999 to 100. Because 100,000 ms have passed, the update is shown
    // anyway.
    callback.SetPosition(100);
    uitest::Settle();
    // 900 left after 100,301 ms for 100: (900 * 1003 / 100) * 100 = 902,700.
    QCOMPARE(RemainingMs(1000, 100, 100301), int64_t(902700));
    // 902,700 ms is 902 whole seconds, which is 15 minutes and 2 seconds. The leftover 700 ms is
    // dropped.
    QCOMPARE(panel.EstimateText(), QStringLiteral("00:15:02"));
    clock.now += 400;
    callback.SetPosition(1000);
    uitest::Settle();
    // Nothing is left at position 1000. Once the estimate has been non-zero, it reads zeros rather
    // than "Calculating...".
    QCOMPARE(panel.EstimateText(), QStringLiteral("00:00:00"));
  }

  void elapsedTimeCountsSeconds() {
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    CIntelligentSearchCallback callback;
    CIntelligentSearchingDialog panel(&frame, &callback);
    QCOMPARE(panel.ElapsedText(), QStringLiteral("00:00:00"));
    // Each Tick adds one second: 61 ticks give 00:01:01, and 3600 in all give 01:00:00.
    for (int i = 0; i < 61; ++i) panel.Tick();
    QCOMPARE(panel.ElapsedText(), QStringLiteral("00:01:01"));
    for (int i = 61; i < 3600; ++i) panel.Tick();
    QCOMPARE(panel.ElapsedText(), QStringLiteral("01:00:00"));
  }

  // Enter never ends the scan; Escape asks as Cancel does, wherever the
  // focus is in the window.
  void enterDoesNothingAndEscapeAsks() {
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    CIntelligentSearchCallback callback;
    CIntelligentSearchingDialog panel(&frame, &callback);
    uitest::Settle();
    // Every question is answered No unless SetAnswer changes that.
    uitest::MessageBoxAnswerer answers(QMessageBox::No);
    // Return and Enter are sent to the Cancel button, the panel and the frame. None of them may
    // raise a question.
    for (QWidget* target : {static_cast<QWidget*>(panel.CancelButton()), static_cast<QWidget*>(&panel),
                            static_cast<QWidget*>(&frame)}) {
      for (int key : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(target, static_cast<Qt::Key>(key));
    }
    uitest::Settle();
    QVERIFY(answers.Texts().isEmpty());
    QTest::keyClick(&frame, Qt::Key_Escape);
    // The question may open through the event loop, so the test waits for it rather than reading
    // at once.
    QVERIFY(uitest::WaitFor([&] { return answers.Texts().size() == 1; }));
    QCOMPARE(answers.Texts(), QStringList{QStringLiteral("Do you want to stop scanning?")});
    // Answering No leaves the scan running and the panel shown.
    QVERIFY(!callback.IsCancelled());
    QVERIFY(panel.isVisible());
    answers.SetAnswer(QMessageBox::Yes);
    QTest::keyClick(panel.CancelButton(), Qt::Key_Escape);
    QVERIFY(uitest::WaitFor([&] { return callback.IsCancelled(); }));
    QVERIFY(frame.isVisible());
  }

  void cancellingTheScanAsksFirst() {
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    CIntelligentSearchCallback callback;
    CIntelligentSearchingDialog panel(&frame, &callback);
    uitest::MessageBoxAnswerer answers(QMessageBox::No);
    // A direct click, so the question and its answer complete inside click().
    panel.CancelButton()->click();
    QCOMPARE(answers.Texts(), QStringList{QStringLiteral("Do you want to stop scanning?")});
    QCOMPARE(answers.Captions(), QStringList{QStringLiteral("Scanning in progress")});
    QVERIFY(!callback.IsCancelled());
    QVERIFY(panel.CancelButton()->isEnabled());
    answers.SetAnswer(QMessageBox::Yes);
    panel.CancelButton()->click();
    QVERIFY(callback.IsCancelled());
    // Once the scan is cancelled, Cancel is disabled and cannot ask a second time.
    QVERIFY(!panel.CancelButton()->isEnabled());
    QCOMPARE(panel.Title(), QStringLiteral("Cancelling..."));
  }

  void treeStagesAndElapsedText() {
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    FakeClock clock;
    CDIRBuildCallback callback(clock.Fn());
    CBuildDirectoryDlg panel(&frame, &callback);
    uitest::Settle();
    QCOMPARE(panel.Title(), QStringLiteral("Building directory tree"));
    QCOMPARE(panel.StageText(), QStringLiteral("Building directory tree..."));
    QCOMPARE(panel.Bar()->maximum(), 100);
    QCOMPARE(panel.geometry(), QRect(247, 680 - 87, 970 - 247 - 7, 80));

    // BeginStage and Advance answer 0 while nothing has been cancelled. The next test shows -1
    // after a cancel.
    QCOMPARE(callback.BeginStage(L"Reading folders", 10), 0);
    QCOMPARE(callback.Advance(3), 0);
    uitest::Settle();
    QCOMPARE(panel.StageText(), QStringLiteral("Reading folders"));
    QCOMPARE(panel.Bar()->maximum(), 10);
    QCOMPARE(panel.Bar()->value(), 3);
    QCOMPARE(panel.ElapsedText(), QStringLiteral("00:00:00"));
    callback.SetProgress(7);
    uitest::Settle();
    QCOMPARE(panel.Bar()->value(), 7);
    // The text changes at most every 500 ms.
    clock.now += 500;
    callback.Poll();
    uitest::Settle();
    // 500 ms is still under one whole second, so the text stays at zeros.
    QCOMPARE(panel.ElapsedText(), QStringLiteral("00:00:00"));
    clock.now += 3725000;
    callback.Poll();
    uitest::Settle();
    // 500 ms plus 3,725,000 ms is 3725 whole seconds, which is 1 hour, 2 minutes and 5 seconds.
    QCOMPARE(panel.ElapsedText(), QStringLiteral("01:02:05"));
    callback.EndStage();
    uitest::Settle();
    // EndStage fills the bar to the stage's maximum of 10.
    QCOMPARE(panel.Bar()->value(), 10);
    QCOMPARE(callback.LoadText(1501), std::wstring(L"Dispose RAW files..."));
  }

  // The tree panel's Cancel: 108 with the product name as caption; Yes
  // makes every later call answer -1 while a builder runs on its worker.
  void cancellingATreeBuild() {
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    uitest::Settle();
    CScanProgressSession session(&frame);
    // The session starts with the scan panel. The tree panel appears only once the builder's
    // callback is in use.
    QVERIFY(session.ScanPanel());
    // Atomic because the worker thread sets it and the main thread reads it.
    std::atomic<bool> cancelledSeen{false};
    uitest::MessageBoxAnswerer answers(QMessageBox::Yes);
    QTimer clicker;
    // The clicker keeps trying until the tree panel exists and its Cancel is enabled. After the
    // Yes answer, Cancel is disabled, so it clicks only once.
    connect(&clicker, &QTimer::timeout, [&] {
      if (session.TreePanel() && session.TreePanel()->CancelButton()->isEnabled()) {
        session.TreePanel()->CancelButton()->click();
      }
    });
    clicker.start(20);
    // A builder that works until it is told to stop.
    QVERIFY(RunOnWorkerAndPump([&] {
      IDIRBuildCallback* build = session.Progress().build;
      build->BeginStage(L"Reading folders", 1000000);
      // Each Advance sleeps 1 ms. Without a cancel, the loop would run for about a million
      // milliseconds.
      for (int i = 0; i < 1000000; ++i) {
        if (build->Advance(1) == -1) {
          cancelledSeen = true;
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }));
    QVERIFY(cancelledSeen);
    // The scan panel made way for the tree panel.
    QVERIFY(!session.ScanPanel());
    QCOMPARE(session.TreePanel()->Title(), QStringLiteral("Cancelling..."));
    QCOMPARE(answers.Texts(), QStringList{QStringLiteral("Abort building?")});
    QCOMPARE(answers.Captions(), QStringList{QStringLiteral("Quillmark Memory Card Recovery")});
    // The cancel sticks: Poll still answers -1 after the builder has returned.
    QCOMPARE(session.Progress().build->Poll(), -1);
  }
};

QTEST_MAIN(ProgressPanelsTest)
#include "ProgressPanelsTest.moc"
