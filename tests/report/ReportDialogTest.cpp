// The error report dialog and its contents dialog, offscreen: which files are
// offered and their size texts, the text and hexadecimal views, the ticks
// carried back into what is packed, the archive checked by Info-ZIP's tools,
// and the hand-off to a stand-in xdg-email that records its arguments.
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <ctime>
#include <functional>

#include "report/Details.h"
#include "report/Dlg.h"
#include "report/ROEdit.h"
#include "report/ReportFileEntry.h"

namespace {

const QString kAddress = QStringLiteral("support@quillmark.example");

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives a repeatable pattern of non-text bytes, so the dump's contents are the same on every run.
QByteArray Binary(int size) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((static_cast<unsigned>(i) * 7919u) >> 3);
  return bytes;
}

// Output and exit code of a tool.
QString Tool(const QString& program, const QStringList& args, int* rc) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, args);
  // Waits at most 30 seconds. A tool that crashed reports -1, and stderr is merged into the
  // returned text.
  process.waitForFinished(30000);
  *rc = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return QString::fromLocal8Bit(process.readAll());
}

// While it lives, closes every message box that opens (inside modal loops
// too) and keeps its text; runs `onDialog` on any other modal dialog.
class ModalWatcher : public QObject {
public:
  // The 10 ms timer still fires inside nested modal event loops, so Poll sees dialogs opened by
  // exec() and message boxes that block the caller.
  explicit ModalWatcher(std::function<void(QDialog*)> onDialog = {}) : onDialog_(std::move(onDialog)) {
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start(10);
  }
  QStringList texts;
  QStringList captions;

private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      texts << box->text();
      captions << box->windowTitle();
      box->done(QMessageBox::Ok);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog != handled_ && onDialog_) {
      handled_ = dialog;
      onDialog_(dialog);
    }
  }
  std::function<void(QDialog*)> onDialog_;
  QDialog* handled_ = nullptr;
  QTimer timer_;
};

}  // namespace

class ReportDialogTest : public QObject {
  Q_OBJECT

private:
  QTemporaryDir tools_;
  QString mailArgs_;

  // A report folder with a 100-byte log and a 1,536,000-byte dump.
  static ReportSetup Setup(const QTemporaryDir& dir) {
    // Only names and addresses are set. The folder's files come from FillFolder or stay absent.
    ReportSetup setup;
    setup.folder = dir.path();
    setup.executableName = QStringLiteral("quillmark");
    setup.productName = QStringLiteral("Quillmark Memory Card Recovery");
    setup.supportEmail = kAddress;
    setup.supportName = QStringLiteral("Quillmark Support");
    return setup;
  }
  static void FillFolder(const QTemporaryDir& dir) {
    // Repeats the CRLF-ended line past 100 bytes, then left(100) cuts it to exactly 100.
    QByteArray log;
    while (log.size() < 100) log += "Device list read.\r\n";
    WriteFile(dir.filePath(QStringLiteral("vtxlog.log")), log.left(100));
    WriteFile(dir.filePath(QStringLiteral("vtxdump0.dmp")), Binary(1536000));
  }
  // The stand-in mail client's arguments, one per element; empty when it
  // did not run.
  QStringList MailArgs() const {
    const QByteArray bytes = ReadFile(mailArgs_);
    if (bytes.isEmpty()) return {};
    // The script writes each argument followed by a NUL, so the split leaves an empty last
    // element, which is removed.
    QStringList args = QString::fromUtf8(bytes).split(QLatin1Char('\0'));
    args.removeLast();
    return args;
  }
  void SetMailExit(int code) { qputenv("QM_FAKE_MAIL_RC", QByteArray::number(code)); }

private slots:
  void initTestCase() {
    // Local time is UTC, so that the archive's DOS times read back plainly.
    qputenv("TZ", "UTC");
    ::tzset();
    // Sets US English as the default locale, so size texts use comma grouping, as the expected
    // strings assume.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    mailArgs_ = tools_.filePath(QStringLiteral("mail-args"));
    const QString script = tools_.filePath(QStringLiteral("xdg-email"));
    WriteFile(script, "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" + QFile::encodeName(mailArgs_) +
                          "\"\nexit \"${QM_FAKE_MAIL_RC:-0}\"\n");
    QVERIFY(::chmod(QFile::encodeName(script).constData(), 0755) == 0);
    // Putting the tools folder first makes the dialog find this xdg-email before any real one.
    qputenv("PATH", QFile::encodeName(tools_.path()) + ":/usr/bin:/bin");
  }

  void init() {
    // Removing the file lets MailArgs report that the mail client did not run in this test. The
    // exit code goes back to 0 because the failing-client test sets 3.
    QFile::remove(mailArgs_);
    SetMailExit(0);
  }

  void sizeTextsRoundToKilobytesWithTheLocaleGrouping_data() {
    QTest::addColumn<qulonglong>("size");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // Sizes round to the nearest kilobyte, half up: 1,536,000 + 512 = 1,536,512, and dividing by
    // 1024 truncates to 1,500. Each text ends with a space.
    QTest::newRow("dump") << 1536000ull << us << "1,500 KB ";
    // 100 bytes rounds to zero kilobytes, yet the text is expected to be "1 KB ", so the size text
    // never shows less than one.
    QTest::newRow("log") << 100ull << us << "1 KB ";
    QTest::newRow("one byte") << 1ull << us << "1 KB ";
    // (1536 + 512) / 1024 = 2 exactly, while 1535 gives 2047 / 1024, which truncates to 1.
    QTest::newRow("half up") << 1536ull << us << "2 KB ";
    QTest::newRow("below half") << 1535ull << us << "1 KB ";
    QTest::newRow("German grouping") << 1536000ull << QLocale(QLocale::German, QLocale::Germany) << "1.500 KB ";
    // 4,294,967,296 / 1024 = 4,194,304, a size larger than 32 bits can hold.
    QTest::newRow("4 GiB") << 4294967296ull << us << "4,194,304 KB ";
  }
  void sizeTextsRoundToKilobytesWithTheLocaleGrouping() {
    QFETCH(qulonglong, size);
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QCOMPARE(ReportSizeText(size, locale), text);
  }

  void offersTheLogThenTheDumpWhenPresentReadableAndNotEmpty() {
    QTemporaryDir dir;
    FillFolder(dir);
    // The log is listed before the dump, and both start ticked for sending.
    std::vector<ReportFileEntry> files = CollectReportFiles(dir.path());
    QCOMPARE(files.size(), size_t{2});
    QCOMPARE(files[0].path, dir.filePath(QStringLiteral("vtxlog.log")));
    QCOMPARE(files[0].description, QStringLiteral("log file"));
    QCOMPARE(files[0].typeText, QStringLiteral("Text Document"));
    QCOMPARE(files[0].sizeText, QStringLiteral("1 KB "));
    QCOMPARE(files[1].path, dir.filePath(QStringLiteral("vtxdump0.dmp")));
    QCOMPARE(files[1].description, QStringLiteral("crash dump file"));
    QCOMPARE(files[1].typeText, QStringLiteral("DMP File"));
    QCOMPARE(files[1].sizeText, QStringLiteral("1,500 KB "));
    QVERIFY(files[0].send && files[1].send);

    WriteFile(dir.filePath(QStringLiteral("vtxlog.log")), QByteArray());
    QCOMPARE(CollectReportFiles(dir.path()).size(), size_t{1});
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("vtxdump0.dmp"))));
    // The dump is replaced by a symbolic link, and an empty log is left in place, so neither file
    // is offered.
    QVERIFY(QFile::link(QStringLiteral("/etc/passwd"), dir.filePath(QStringLiteral("vtxdump0.dmp"))));
    QVERIFY2(CollectReportFiles(dir.path()).empty(), "an empty log and a link are not offered");
  }

  void theContentsShowTheLogAsTextAndTheDumpAsAHexDump() {
    QTemporaryDir dir;
    FillFolder(dir);
    std::vector<ReportFileEntry> files = CollectReportFiles(dir.path());
    CDetails details(files);
    details.show();
    QTreeWidget* list = details.FileList();
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(1)->text(CDetails::kColumnName), QStringLiteral("vtxdump0.dmp"));
    QCOMPARE(list->topLevelItem(1)->text(CDetails::kColumnSize), QStringLiteral("1,500 KB "));
    QCOMPARE(list->topLevelItem(1)->checkState(CDetails::kColumnSend), Qt::Checked);

    emit list->itemDoubleClicked(list->topLevelItem(0), CDetails::kColumnName);
    // The log's CRLF line ends show as plain newlines in the text view.
    QVERIFY(details.ContentView()->toPlainText().startsWith(QStringLiteral("Device list read.\nDevice list read.")));
    QCOMPARE(details.findChild<QLabel*>(QStringLiteral("ShownName"))->text(), QStringLiteral("vtxlog.log"));

    emit list->itemDoubleClicked(list->topLevelItem(1), CDetails::kColumnName);
    const QString dump = details.ContentView()->toPlainText();
    QVERIFY2(dump.startsWith(QStringLiteral("0x00000000: ")), qPrintable(dump.left(80)));
    // Only the first 65,536 bytes of the dump appear: 4,096 lines of 16 bytes, plus two more line
    // breaks.
    QCOMPARE(dump.count(QLatin1Char('\n')), 65536 / 16 + 2);
    QCOMPARE(details.findChild<QLabel*>(QStringLiteral("ShownDescription"))->text(), QStringLiteral("crash dump file"));
    // The cursor is expected at the start after loading, so the view opens at the top of the dump.
    QCOMPARE(details.ContentView()->textCursor().position(), 0);

    // Typing, deleting and pasting change nothing; moving and copying work.
    CROEdit* view = details.ContentView();
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("abc"));
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(view->toPlainText(), dump);
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    // Shift+End selects to the end of the first line, so only that line reaches the clipboard.
    QCOMPARE(QApplication::clipboard()->text(), dump.section(QLatin1Char('\n'), 0, 0));
  }

  void untickingTheDumpSendsAnArchiveWithTheLogOnly() {
    QTemporaryDir dir;
    FillFolder(dir);
    const QString log = dir.filePath(QStringLiteral("vtxlog.log"));
    QFile logFile(log);
    QVERIFY(logFile.open(QIODevice::ReadWrite));
    // The fixed modification time is what zipinfo must later show, both as the DOS time and in the
    // UT extra field.
    QVERIFY(logFile.setFileTime(QDateTime(QDate(2026, 12, 1), QTime(10, 20, 30), Qt::UTC),
                                QFileDevice::FileModificationTime));
    logFile.close();

    CDlg dlg(Setup(dir));
    dlg.show();
    // The watcher unticks the dump in the contents dialog and closes it. The expected send values
    // show the tick carried back into the main dialog's file list.
    ModalWatcher watcher([](QDialog* contents) {
      auto* details = qobject_cast<CDetails*>(contents);
      QVERIFY(details);
      details->FileList()->topLevelItem(1)->setCheckState(CDetails::kColumnSend, Qt::Unchecked);
      details->findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
    });
    emit dlg.findChild<QLabel*>(QStringLiteral("ContentsLink"))->linkActivated(QStringLiteral("contents"));
    QCOMPARE(dlg.Files()[0].send, 1);
    QCOMPARE(dlg.Files()[1].send, 0);

    dlg.findChild<QPlainTextEdit*>(QStringLiteral("Description"))->setPlainText(QStringLiteral("Scanning my card.\nThen it closed."));
    dlg.findChild<QPushButton*>(QStringLiteral("SendButton"))->click();
    // No message box may appear on a successful send.
    QVERIFY2(watcher.texts.isEmpty(), qPrintable(watcher.texts.join(QLatin1Char('|'))));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));

    const QString archive = dir.filePath(QStringLiteral("quillmark.zip"));
    // Arguments are expected in this order: UTF-8 flag, subject naming the executable, the
    // description as body, the archive to attach, then the recipient as "name <address>".
    QCOMPARE(MailArgs(), (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                                      QStringLiteral("Error report for quillmark"), QStringLiteral("--body"),
                                      QStringLiteral("Scanning my card.\nThen it closed."), QStringLiteral("--attach"),
                                      archive, QStringLiteral("Quillmark Support <") + kAddress + QLatin1Char('>')}));

    int rc = -1;
    const QString tested = Tool(QStringLiteral("unzip"), {QStringLiteral("-t"), archive}, &rc);
    QVERIFY2(rc == 0 && tested.contains(QStringLiteral("No errors detected")), qPrintable(tested));
    const QString names = Tool(QStringLiteral("zipinfo"), {QStringLiteral("-1"), archive}, &rc);
    // Only the ticked log is packed.
    QCOMPARE(names, QStringLiteral("vtxlog.log\n"));
    const QString info = Tool(QStringLiteral("zipinfo"), {QStringLiteral("-v"), archive}, &rc);
    QCOMPARE(rc, 0);
    for (const char* line : {"compression method:                             deflated",
                             "version of encoding software:                   2.3",
                             "minimum software version required to extract:   2.0",
                             "file last modified on (DOS date/time):          2026 Dec 1 10:20:30",
                             "file last modified on (UT extra field modtime): 2026 Dec 1 10:20:30 UTC",
                             "The local extra field has UTC/GMT modification/access/creation times."})
      QVERIFY2(info.contains(QLatin1String(line)), line);
    // Extracting the log to stdout must give back its exact bytes.
    QCOMPARE(Tool(QStringLiteral("unzip"), {QStringLiteral("-p"), archive}, &rc).toLatin1(), ReadFile(log));
  }

  void sendWithNoFileAndNoTextAsksAndStaysOpen() {
    QTemporaryDir dir;
    CDlg dlg(Setup(dir));
    dlg.show();
    // With no files, the contents link must open no contents dialog.
    ModalWatcher watcher([](QDialog*) { QFAIL("no contents dialog without files"); });
    emit dlg.findChild<QLabel*>(QStringLiteral("ContentsLink"))->linkActivated(QStringLiteral("contents"));
    dlg.findChild<QPushButton*>(QStringLiteral("SendButton"))->click();
    // With nothing to send, one message box asks for a file or a message, and the dialog stays
    // open.
    QCOMPARE(watcher.texts,
             QStringList{QStringLiteral("Please select a file to send, or enter  \na message describing the problem.")});
    QVERIFY(dlg.isVisible());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("quillmark.zip"))));
    QVERIFY(MailArgs().isEmpty());
  }

  void theDescriptionAloneIsSentWithoutAnArchive() {
    QTemporaryDir dir;
    CDlg dlg(Setup(dir));
    dlg.show();
    ModalWatcher watcher;
    dlg.findChild<QPlainTextEdit*>(QStringLiteral("Description"))->setPlainText(QStringLiteral("It closed."));
    dlg.findChild<QPushButton*>(QStringLiteral("SendButton"))->click();
    QVERIFY(watcher.texts.isEmpty());
    QVERIFY(!dlg.isVisible());
    // A description alone is mailed without an archive or --attach.
    QVERIFY(!MailArgs().contains(QStringLiteral("--attach")));
    QVERIFY(MailArgs().contains(QStringLiteral("It closed.")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("quillmark.zip"))));
  }

  void dontSendPacksAndSendsNothing() {
    QTemporaryDir dir;
    FillFolder(dir);
    CDlg dlg(Setup(dir));
    dlg.show();
    dlg.findChild<QPlainTextEdit*>(QStringLiteral("Description"))->setPlainText(QStringLiteral("text"));
    dlg.findChild<QPushButton*>(QStringLiteral("DontSendButton"))->click();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("quillmark.zip"))));
    QVERIFY(MailArgs().isEmpty());
    // Declining leaves both files in place and packs nothing.
    QCOMPARE(CollectReportFiles(dir.path()).size(), size_t{2});
  }

  void aMailClientThatFailsOrIsMissingLeavesTheArchiveAndSaysWhere_data() {
    QTest::addColumn<bool>("present");
    QTest::newRow("fails") << true;
    QTest::newRow("missing") << false;
  }
  void aMailClientThatFailsOrIsMissingLeavesTheArchiveAndSaysWhere() {
    QFETCH(bool, present);
    const QByteArray path = qgetenv("PATH");
    if (present) {
      SetMailExit(3);
    } else {
      qputenv("PATH", "/nonexistent");
    }
    QTemporaryDir dir;
    FillFolder(dir);
    CDlg dlg(Setup(dir));
    dlg.show();
    ModalWatcher watcher;
    dlg.findChild<QPushButton*>(QStringLiteral("SendButton"))->click();
    // The click has already run the whole send, including the message box the watcher closed, so
    // restoring PATH here affects only later tests.
    qputenv("PATH", path);
    const QString archive = dir.filePath(QStringLiteral("quillmark.zip"));
    // In both cases the dialog closes, and a message under the product name says where the archive
    // was left.
    QCOMPARE(watcher.texts, QStringList{QStringLiteral("The error report was not sent.  Please send the file\n    '") +
                                        archive + QStringLiteral("'\nto ") + kAddress + QLatin1Char('.')});
    QCOMPARE(watcher.captions, QStringList{QStringLiteral("Quillmark Memory Card Recovery")});
    QVERIFY(!dlg.isVisible());
    QCOMPARE(MailArgs().isEmpty(), !present);
    int rc = -1;
    // With nothing unticked, the archive holds the log, then the dump.
    QCOMPARE(Tool(QStringLiteral("zipinfo"), {QStringLiteral("-1"), archive}, &rc),
             QStringLiteral("vtxlog.log\nvtxdump0.dmp\n"));
  }
};

QTEST_MAIN(ReportDialogTest)
#include "ReportDialogTest.moc"
