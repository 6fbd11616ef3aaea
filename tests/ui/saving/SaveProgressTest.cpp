// What the saving dialogs show: the size texts, the bar's scale, the clocks
// ("Calculating..." for the first five seconds), a refresh at most once a
// second, the selection summary and the result dialog's texts and link.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "SaveTestTree.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "ui/saving/RBClickRecoverFileDlg.h"
#include "ui/saving/RecoveringDlg.h"
#include "ui/saving/SaveCompleteDlg.h"
#include "ui/saving/OutcomeListDlg.h"
#include "ui/saving/SavingTexts.h"
#include "ui/saving/SelPathSaveFilesDlg.h"
#include "ui/widgets/UiText.h"

namespace {

// The tests check the text and number helpers behind the saving dialogs, then drive the dialogs
// themselves. Each dialog gets a clock lambda that reads the local now, so every step sets the
// time before it feeds bytes or a file name. uitest::Settle lets queued updates reach the labels.
// A MessageBoxAnswerer answers the cancel question. Sizes appear in decimal units: 1536 bytes read
// "1.5 KB" and 10 MiB reads "10.5 MB".
constexpr uint64_t kMiB = 1ull << 20;
constexpr uint64_t kGiB = 1ull << 30;

}  // namespace

class SaveProgressTest : public QObject {
  Q_OBJECT

private slots:
  void savingSizeText_data() {
    QTest::addColumn<uint64_t>("bytes");
    QTest::addColumn<QString>("text");
    // As the lists and the command line write sizes.
    QTest::newRow("zero") << uint64_t{0} << QStringLiteral("0 bytes");
    // The switch to KB comes at 1000 bytes: 999 stays in bytes, while 1023 / 1000 rounds to "1.0
    // KB".
    QTest::newRow("below 1 KB") << uint64_t{999} << QStringLiteral("999 bytes");
    QTest::newRow("1023") << uint64_t{1023} << QStringLiteral("1.0 KB");
    QTest::newRow("KiB") << uint64_t{1536} << QStringLiteral("1.5 KB");
    // 10485760 / 10^6 = 10.49, shown as "10.5 MB". 3 GiB / 10^9 = 3.22, shown as "3.2 GB".
    QTest::newRow("10 MiB") << 10 * kMiB << QStringLiteral("10.5 MB");
    QTest::newRow("3 GiB") << 3 * kGiB << QStringLiteral("3.2 GB");
  }

  void savingSizeText() {
    QFETCH(uint64_t, bytes);
    QFETCH(QString, text);
    QCOMPARE(SavingSizeText(bytes), text);
  }

  void progressRange_data() {
    QTest::addColumn<uint64_t>("total");
    QTest::addColumn<int>("range");
    QTest::addColumn<uint64_t>("saved");
    QTest::addColumn<int>("position");
    // An empty save gives range 1 at position 1, a full bar rather than a division by zero.
    QTest::newRow("nothing") << uint64_t{0} << 1 << uint64_t{0} << 1;
    QTest::newRow("10 MiB") << 10 * kMiB << 10485760 << 5 * kMiB << 5242880;
    // Below 1 GiB the bar counts bytes. From 1 GiB it counts whole MiB, so 3 MiB + 5 bytes sits at
    // 3, and 2 TiB still fits in an int as 2097152.
    QTest::newRow("just below 1 GiB") << kGiB - 1 << 1073741823 << uint64_t{7} << 7;
    QTest::newRow("1 GiB in MiB") << kGiB << 1024 << 3 * kMiB + 5 << 3;
    QTest::newRow("3 GiB") << 3 * kGiB << 3072 << 3 * kGiB << 3072;
    // Position is capped at the range when more is saved than was ticked.
    QTest::newRow("more saved than ticked") << 10 * kMiB << 10485760 << 11 * kMiB << 10485760;
    QTest::newRow("2 TiB fits") << uint64_t{2ull << 40} << 2097152 << uint64_t{1ull << 40} << 1048576;
  }

  void progressRange() {
    QFETCH(uint64_t, total);
    QFETCH(int, range);
    QFETCH(uint64_t, saved);
    QFETCH(int, position);
    QCOMPARE(SavingProgressRange(total), range);
    QCOMPARE(SavingProgressPosition(saved, total), position);
  }

  void clockTexts() {
    QCOMPARE(HmsText(0), QStringLiteral("00:00:00"));
    // 3723999 ms is 3723 whole seconds, which is 1 h 2 min 3 s. Hours do not wrap at 100.
    QCOMPARE(HmsText(3723999), QStringLiteral("01:02:03"));
    QCOMPARE(HmsText(100LL * 3600 * 1000), QStringLiteral("100:00:00"));
    const QString calculating = UiText(318);
    QCOMPARE(SavingEstimateText(10 * kMiB, 5 * kMiB, 4999), calculating);
    // With nothing saved yet, the estimate stays "Calculating..." even after a minute.
    QCOMPARE(SavingEstimateText(10 * kMiB, 0, 60000), calculating);
    // 5 MiB left at 1 MiB/s: 5 s, and one more.
    QCOMPARE(SavingEstimateText(10 * kMiB, 5 * kMiB, 5000), QStringLiteral("00:00:06"));
    // Bytes times milliseconds past 64 bits.
    QCOMPARE(SavingEstimateText(2ull << 40, 1ull << 40, 36000000), QStringLiteral("10:00:01"));
    // The one-file estimate waits only 500 ms. With nothing saved it shows zero, not
    // "Calculating...". 50 bytes left at 50 bytes per second gives 1 s plus one, so 2.
    QCOMPARE(OneFileEstimateText(100, 50, 499), calculating);
    QCOMPARE(OneFileEstimateText(100, 0, 600), QStringLiteral("00:00:00"));
    QCOMPARE(OneFileEstimateText(100, 50, 1000), QStringLiteral("00:00:02"));
  }

  void theSavingDialogShowsCalculatingForFiveSecondsAndRefreshesOnceASecond() {
    savetest::Tree tree;
    tree.AddFile(L"a.jpg", 10 * kMiB);
    int64_t now = 0;
    CRecoveringDlg dialog(nullptr, tree.root.get(), nullptr, QStringLiteral("/tmp"), [&] { return now; });
    const QString calculating = UiText(318);
    // 10 MiB is ticked, so the total reads "10.5 MB" before any byte arrives.
    QCOMPARE(dialog.BeginRecovery(3, 10 * kMiB), 0);
    uitest::Settle();
    QCOMPARE(dialog.TotalText(), QStringLiteral("10.5 MB"));
    QCOMPARE(dialog.SavedText(), QStringLiteral("0 bytes"));

    // Each step adds 1 MiB at time at. The write at 1500 ms comes under a second after the last
    // refresh, so it is counted but not shown: by 4999 ms the label reads three MiB, "3.1 MB". At
    // 6000 ms, 6 MiB remain at 4 MiB per 6 s, which is 9 s plus one, so 10.
    struct Step {
      int64_t at;
      uint64_t bytes;
      QString estimate;
      QString elapsed;
      QString saved;
    } steps[] = {
        {1000, kMiB, calculating, QStringLiteral("00:00:01"), QStringLiteral("1.0 MB")},
        {1500, kMiB, calculating, QStringLiteral("00:00:01"), QStringLiteral("1.0 MB")},  // too soon
        {4999, kMiB, calculating, QStringLiteral("00:00:04"), QStringLiteral("3.1 MB")},
        {6000, kMiB, QStringLiteral("00:00:10"), QStringLiteral("00:00:06"), QStringLiteral("4.2 MB")},
    };
    for (const Step& s : steps) {
      now = s.at;
      QCOMPARE(dialog.BytesWritten(s.bytes), 0);
      uitest::Settle();
      QCOMPARE(dialog.EstimateText(), s.estimate);
      QCOMPARE(dialog.ElapsedText(), s.elapsed);
      QCOMPARE(dialog.SavedText(), s.saved);
    }
    // 6 MiB left at 4 MiB in 7 s: 10.5 s, whole seconds and one more.
    now = 7000;
    // Setting a file name also refreshes the clocks.
    QCOMPARE(dialog.SetCurrentFile(L"IMG_0001.JPG"), 0);
    uitest::Settle();
    QCOMPARE(dialog.FileNameText(), QStringLiteral("IMG_0001.JPG"));
    QCOMPARE(dialog.EstimateText(), QStringLiteral("00:00:11"));

    // After a confirmed cancel, Poll and BytesWritten return -1 so the writer stops. The button is
    // disabled and the title changes.
    dialog.ConfirmCancel();
    QCOMPARE(dialog.Poll(), -1);
    QCOMPARE(dialog.BytesWritten(1), -1);
    QVERIFY(!dialog.CancelButton()->isEnabled());
    QCOMPARE(dialog.windowTitle(), UiText(2116));
  }

  void theCancelQuestionNoGoesOn() {
    savetest::Tree tree;
    CRecoveringDlg dialog(nullptr, tree.root.get(), nullptr, QStringLiteral("/tmp"));
    {
      // No keeps the save going and Poll stays 0. The block ends this answerer before the Yes one
      // is made.
      uitest::MessageBoxAnswerer no(QMessageBox::No);
      dialog.CancelButton()->click();
      QCOMPARE(no.Texts(), QStringList{UiText(323)});
      QVERIFY(!dialog.CancelRequested());
      QCOMPARE(dialog.Poll(), 0);
    }
    uitest::MessageBoxAnswerer yes(QMessageBox::Yes);
    dialog.CancelButton()->click();
    QVERIFY(dialog.CancelRequested());
  }

  void theOneFileDialogClocksAndAborts() {
    savetest::Tree tree;
    CFileNode* file = tree.AddFile(L"a.jpg", 1000);
    int64_t now = 0;
    CRBClickRecoverFileDlg dialog(nullptr, nullptr, file, QStringLiteral("/tmp/x"), [&] { return now; });
    dialog.BeginRecovery(1000);
    dialog.SetCurrentFile(L"a.jpg");
    now = 400;
    dialog.BytesWritten(100);
    uitest::Settle();
    QCOMPARE(dialog.Bar()->value(), 0);  // not yet: at most every 500 ms
    // 500 of 1000 bytes puts the bar at 50. The remaining 500 bytes at 500 bytes per 600 ms is 0.6
    // s, which truncates to 0 and adds one, so 1 s.
    now = 600;
    dialog.BytesWritten(400);
    uitest::Settle();
    QCOMPARE(dialog.Bar()->value(), 50);
    QCOMPARE(dialog.RemainingText(), QStringLiteral("00:00:01"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("a.jpg"));
    // Abort retitles the dialog, disables its button and makes further writes return -1.
    dialog.AbortButton()->click();
    QCOMPARE(dialog.windowTitle(), UiText(194));
    QVERIFY(!dialog.AbortButton()->isEnabled());
    QCOMPARE(dialog.BytesWritten(1), -1);
    // The file is whole once it is done; nothing asks for a cancel then.
    QCOMPARE(dialog.FileDone(), 0);
  }

  void theSelectionSummaryAndSpaceLine() {
    savetest::Tree tree;
    // Three files of 512 bytes give 1536 bytes, shown as "1.5 KB".
    tree.AddFile(L"a.jpg", 512);
    tree.AddFile(L"b.jpg", 512);
    tree.AddFile(L"c.jpg", 512);
    SaveSource source;
    // The query fails on an empty path and zeroes its output, so the space line reads zero until a
    // folder is chosen. /tmp then reports 1 GiB free of 2 GiB, shown as "1.1 GB" and "2.1 GB".
    source.queryVolume = [](const std::string& path, TargetVolume* out) {
      *out = {};
      if (path.empty()) return false;
      *out = {2 * kGiB, kGiB, "ext4"};
      return true;
    };
    CSelPathSaveFilesDlg dialog(nullptr, nullptr, tree.root.get(), source);
    QCOMPARE(dialog.SummaryText(), QStringLiteral("You have 1.5 KB selected in 3 files"));
    QCOMPARE(dialog.Path(), QString());
    QCOMPARE(dialog.SpaceText(), QStringLiteral("Required Space: 1.5 KB     Free Space:0 bytes     Total Space:0 bytes"));
    dialog.SelectPath(QStringLiteral("/tmp"));
    QCOMPARE(dialog.SpaceText(), QStringLiteral("Required Space: 1.5 KB     Free Space:1.1 GB     Total Space:2.1 GB"));
  }

  void theResultDialog() {
    const QString folder = QStringLiteral("/media/backup/photos/CARD_000");
    CSaveCompleteDlg done(nullptr, folder, 3, 1536, false);
    QCOMPARE(done.Title(), QStringLiteral("Saving is completed."));
    QCOMPARE(done.Lines(), (QStringList{QStringLiteral("3 files have already been recovered."),
                                        QStringLiteral("Total recovered size 1.5 KB."),
                                        QStringLiteral("Files are saved in: ")}));
    QVERIFY(done.OpenButton()->isDefault());
    // The link carries the folder twice: as a file URL for its target and as the visible text.
    QVERIFY(done.Link()->text().contains(QStringLiteral("file:///media/backup/photos/CARD_000")));
    QVERIFY(done.Link()->text().contains(QStringLiteral(">/media/backup/photos/CARD_000<")));

    // A cancelled save shows only the folder line, without counts or size.
    CSaveCompleteDlg cancelled(nullptr, folder, 3, 1536, true);
    QCOMPARE(cancelled.Title(), QStringLiteral("Save is cancelled."));
    QCOMPARE(cancelled.Lines(), QStringList{QStringLiteral("Files are saved in: ")});
  }

  void theResultDialogCountsOnlyWholeFilesAsRecovered() {
    // Outcomes 0 and 3 keep the default kind and produce no line or row. The damaged file and the
    // failed file each add a line to the dialog and a row to the list, in their order.
    std::vector<FileOutcome> outcomes(4);
    outcomes[0].path = "/t/a.jpg";
    outcomes[1].kind = FILE_DAMAGED;
    outcomes[1].path = "/t/b.jpg";
    outcomes[1].unreadableBytes = 512;
    outcomes[1].unreadable = {{7680, 512}};
    outcomes[2].kind = FILE_FAILED;
    outcomes[2].path = "/t/c.jpg";
    outcomes[2].reason = FAIL_NO_SPACE;
    outcomes[3].path = "/t/d.jpg";
    CSaveCompleteDlg done(nullptr, QStringLiteral("/t"), 2, 4096, false, outcomes);
    QCOMPARE(done.Lines(), (QStringList{QStringLiteral("2 files have already been recovered."),
                                        QStringLiteral("Total recovered size 4.1 KB."),
                                        QStringLiteral("1 file has unreadable parts."),
                                        QStringLiteral("1 file could not be saved."),
                                        QStringLiteral("Files are saved in: ")}));
    // The details button shows only when some outcome is damaged or failed, as the clean dialog
    // below confirms.
    QVERIFY(!done.DetailsButton()->isHidden());
    COutcomeListDlg list(nullptr, outcomes);
    QCOMPARE(list.Table()->rowCount(), 2);
    QCOMPARE(list.Table()->item(0, 0)->text(), QStringLiteral("/t/b.jpg"));
    QCOMPARE(list.Table()->item(0, 1)->text(), QStringLiteral("512 bytes unreadable, written as zeros"));
    QCOMPARE(list.Table()->item(1, 1)->text(), QStringLiteral("no space left on the target"));

    CSaveCompleteDlg clean(nullptr, QStringLiteral("/t"), 2, 4096, false, {outcomes[0], outcomes[3]});
    QVERIFY(clean.DetailsButton()->isHidden());
  }

  void theLinkIsShortenedAfter30Characters_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short") << QStringLiteral("/tmp/CARD") << QStringLiteral("/tmp/CARD");
    // "/media/usb/recovered/CARD_0001" is exactly 30 characters and is shown whole. One more
    // character cuts the text to its first 30 and adds "...".
    QTest::newRow("30") << QStringLiteral("/media/usb/recovered/CARD_0001") << QStringLiteral("/media/usb/recovered/CARD_0001");
    QTest::newRow("31") << QStringLiteral("/media/usb/recovered/CARD_00012")
                        << QStringLiteral("/media/usb/recovered/CARD_0001...");
  }

  void theLinkIsShortenedAfter30Characters() {
    QFETCH(QString, folder);
    QFETCH(QString, shown);
    QCOMPARE(CSaveCompleteDlg::ShortLinkText(folder), shown);
  }
};

QTEST_MAIN(SaveProgressTest)
#include "SaveProgressTest.moc"
