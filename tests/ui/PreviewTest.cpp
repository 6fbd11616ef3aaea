// The preview: its refusals, the text page's lines and encodings, the
// hexadecimal rows and sideways scrolling, the tab it opens on, a failed
// read, and a read that never returns.
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <memory>

#include "BrowserTestTree.h"
#include "FaultInjectingDev.h"
#include "PatternDev.h"
#include "UiTestSupport.h"
#include "fs/FileNode.h"
#include "storage/IStorageDev.h"
#include "ui/DRFilePreviewDlg.h"
#include "ui/DRHexViewer.h"
#include "ui/DRTextViewer.h"
#include "ui/ImageWindow.h"
#include "ui/PreviewFile.h"
#include "ui/UiText.h"

#include <QBuffer>
#include <QImage>

namespace {

// Takes an explicit length rather than stopping at a terminator, so tests can hand the viewers
// exact byte runs such as "a\nb\n" (4 bytes) or "x\x81\ny\n" (5 bytes) with nothing trailing.
std::vector<uint8_t> Bytes(const char* text, size_t n) { return {text, text + n}; }

// Encodes a solid w×h image as PNG in memory, giving the preview dialog real picture bytes so it
// picks its picture tab.
std::vector<uint8_t> Png(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {data.begin(), data.end()};
}

}  // namespace

class PreviewTest : public QObject {
  Q_OBJECT

private slots:
  // Each row pairs a size and attributes with the code PreviewRefusal must return, where 0 means
  // accepted. The two size rows sit on either side of the limit: 83886080 = 80×1024×1024 passes,
  // and one byte more gets 234.
  void refusals_data() {
    QTest::addColumn<qulonglong>("size");
    QTest::addColumn<int>("attributes");
    QTest::addColumn<int>("refusal");
    QTest::newRow("empty") << 0ull << 0 << 231;
    QTest::newRow("folder") << 10ull << int(ATTR_DIRECTORY) << 232;
    QTest::newRow("encrypted") << 10ull << int(ATTR_ENCRYPTED) << 233;
    QTest::newRow("80 MiB + 1") << 83886081ull << 0 << 234;
    QTest::newRow("80 MiB") << 83886080ull << 0 << 0;
    QTest::newRow("plain") << 17ull << 0 << 0;
  }
  void refusals() {
    QFETCH(qulonglong, size);
    QFETCH(int, attributes);
    QFETCH(int, refusal);
    CFileSystemNode* fs = nullptr;
    std::unique_ptr<CFileSystemNode> root(browsertest::NewTree(&fs));
    CFileNode* node = browsertest::AddNode(fs, L"f", size, static_cast<uint16_t>(attributes));
    QCOMPARE(PreviewRefusal(node), refusal);
    // A null node gets the same code as an empty file.
    QCOMPARE(PreviewRefusal(nullptr), 231);
  }

  void unknownAttributesSkipTheChecks() {
    CMyFileProperties record;
    // 100 << 20 is 104857600 bytes, above the 80 MiB limit, and the record is encrypted. Because
    // VALID_SIZE is set but the attributes are not marked valid, the expected 0 shows that all
    // checks are skipped.
    record.SetSize(100ull << 20);
    record.SetAttributes(ATTR_ENCRYPTED);
    record.SetValidFields(VALID_NAME | VALID_SIZE);
    CFileNode node(std::make_unique<CMyFileProperties>(record));
    QCOMPARE(PreviewRefusal(&node), 0);
  }

  void textLines() {
    auto lines = [](const std::vector<uint8_t>& b) {
      DRTextViewer viewer(nullptr, b.data(), b.size());
      QStringList out;
      for (int k = 0; k < viewer.LineCount(); ++k) out << viewer.LineText(k);
      return out;
    };
    QCOMPARE(lines(Bytes("abc", 3)), QStringList{"abc"});
    // A closing line feed still opens a line, so "a\nb\n" gives three lines, the last one empty.
    QCOMPARE(lines(Bytes("a\nb\n", 4)), (QStringList{"a", "b", ""}));
    // A line feed after a lead byte belongs to a double-byte character.
    QCOMPARE(lines(Bytes("x\x81\ny\n", 5)).size(), 2);
    // 3000 bytes with no line feed make one line, which the viewer cuts to 1024 characters.
    std::vector<uint8_t> longLine(3000, 'q');
    QCOMPARE(lines(longLine).front().size(), 1024);
  }

  // UTF-8 with or without its mark, UTF-16 either way round (with a mark or
  // by its zero bytes), else Windows-1252; lines split on the encoding's
  // own line feeds and lose their CR.
  void textEncodings_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QStringList>("lines");
    // A Latin letter (two bytes in UTF-8) and two CJK letters (three bytes each) make sure every
    // encoding row has multi-byte characters to decode.
    const QString cafe = QString::fromUtf8("caf\u00E9 \u6771\u4EAC");
    const QByteArray utf8 = cafe.toUtf8();
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") + utf8 + "\r\nx" << int(TextEncoding::kUtf8)
                                         << QStringList{cafe, "x"};
    QTest::newRow("UTF-8 without a mark") << utf8 + "\nx" << int(TextEncoding::kUtf8) << QStringList{cafe, "x"};
    // A line ending in a letter of two bytes still ends at its line feed.
    QTest::newRow("UTF-8 line ends after a multi-byte letter")
        << QByteArray("d\xC3\xA9\nf\xC3\xA9") << int(TextEncoding::kUtf8)
        << QStringList{QString::fromUtf8("d\u00E9"), QString::fromUtf8("f\u00E9")};
    // Writes each UTF-16 code unit in the chosen byte order, with an optional FF FE (little) or FE
    // FF (big) mark. For example, 'N' (0x004E) becomes 4E 00 when little.
    auto utf16 = [](const QString& text, bool little, bool mark) {
      QByteArray out;
      if (mark) out += little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
      for (QChar c : text) {
        const char lo = static_cast<char>(c.unicode() & 0xFF), hi = static_cast<char>(c.unicode() >> 8);
        out.append(little ? lo : hi).append(little ? hi : lo);
      }
      return out;
    };
    const QString twoLines = cafe + QStringLiteral("\r\nsecond line");
    QTest::newRow("UTF-16LE with its mark") << utf16(twoLines, true, true) << int(TextEncoding::kUtf16LE)
                                            << QStringList{cafe, "second line"};
    QTest::newRow("UTF-16BE with its mark") << utf16(twoLines, false, true) << int(TextEncoding::kUtf16BE)
                                            << QStringList{cafe, "second line"};
    // Without a mark, ASCII text in little-endian UTF-16 has a zero at every odd offset, and that
    // pattern is all there is to detect it by.
    QTest::newRow("UTF-16LE without a mark") << utf16(QStringLiteral("Notes\nsecond line"), true, false)
                                             << int(TextEncoding::kUtf16LE) << QStringList{"Notes", "second line"};
    // In Windows-1252, 0xE9 is é and 0x80 is the euro sign, so the expected line proves the code
    // page and not Latin-1.
    QTest::newRow("Windows-1252") << QByteArray("caf\xE9 \x80\r\nx") << int(TextEncoding::kCodePage1252)
                                  << QStringList{QString::fromUtf8("caf\u00E9 \u20AC"), "x"};
    // C3 needs a continuation byte in 80–BF, but 0x28 '(' is not one, so the bytes fail as UTF-8
    // and are read as Ã followed by '('.
    QTest::newRow("broken UTF-8 is a code page") << QByteArray("\xC3\x28") << int(TextEncoding::kCodePage1252)
                                                 << QStringList{QString::fromUtf8("\u00C3(")};
    // ED A0 80 would encode the surrogate U+D800, which UTF-8 forbids, so each byte maps through
    // the code page on its own: í, no-break space, €.
    QTest::newRow("surrogate forms are not UTF-8") << QByteArray("\xED\xA0\x80") << int(TextEncoding::kCodePage1252)
                                                   << QStringList{QString::fromUtf8("\u00ED\u00A0\u20AC")};
  }
  void textEncodings() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(QStringList, lines);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    DRTextViewer viewer(nullptr, data, static_cast<size_t>(bytes.size()));
    QCOMPARE(int(viewer.Encoding()), encoding);
    QStringList shown;
    for (int k = 0; k < viewer.LineCount(); ++k) shown << viewer.LineText(k);
    QCOMPARE(shown, lines);
  }

  // The 1,024-byte cut of a long line never splits a character.
  void longLinesAreCutBetweenCharacters() {
    // 1023 'a's and two é's of two bytes each make 1027 bytes. A plain 1024-byte cut would land
    // after the first byte of the first é, so the line must stop at the 1023 letters.
    QByteArray line(1023, 'a');
    line += QString::fromUtf8("\u00E9\u00E9").toUtf8();
    DRTextViewer viewer(nullptr, reinterpret_cast<const uint8_t*>(line.constData()), static_cast<size_t>(line.size()));
    QCOMPARE(viewer.LineText(0), QString(1023, QLatin1Char('a')));
  }

  void hexRows() {
    std::vector<uint8_t> bytes(17);
    // Fills the bytes with 'A'..'Q', and 17 bytes need a second row of 16. Bytes 1–3 are then
    // swapped for control values to check how those are drawn.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x41 + i);
    bytes[1] = 0x1D;
    bytes[2] = 0x1E;
    bytes[3] = 0x1F;
    DRHexViewer viewer(nullptr, bytes.data(), bytes.size());
    QCOMPARE(viewer.RowCount(), size_t(2));
    QCOMPARE(HexViewerRowHead::OffsetText(), QStringLiteral("  OFFSET"));
    const HexViewerRow first = HexViewerRow::Make(bytes.data(), bytes.size(), 0);
    QCOMPARE(first.offset, QStringLiteral("00000000"));
    // Every byte is followed by a space, with an extra space between the eighth and ninth bytes.
    QCOMPARE(first.bytes, QStringLiteral("41 1D 1E 1F 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50 "));
    QCOMPARE(first.characters, QString::fromUtf8("A.\u25B2\u25BCEFGHIJKLMNOP"));
    // Row 1 starts at offset 0x10 = 16 and holds only the seventeenth byte, 0x51 'Q'.
    const HexViewerRow second = HexViewerRow::Make(bytes.data(), bytes.size(), 1);
    QCOMPARE(second.offset, QStringLiteral("00000010"));
    QCOMPARE(second.bytes, QStringLiteral("51 "));
    QCOMPARE(second.characters, QStringLiteral("Q"));
  }

  // A row is 72 cells and 48 pixels wide; a narrower page scrolls sideways.
  void hexPageScrollsSideways() {
    std::vector<uint8_t> bytes(4096, 0xE9);
    DRHexViewer viewer(nullptr, bytes.data(), bytes.size());
    // A row is 72 character cells plus a fixed 48 pixels.
    QCOMPARE(viewer.RowWidth(), 72 * viewer.CellWidth() + 48);
    viewer.resize(300, 200);
    viewer.show();
    uitest::Settle();
    // The scroll range covers exactly the part of a row that the 300-pixel page hides.
    QCOMPARE(viewer.horizontalScrollBar()->maximum(), viewer.RowWidth() - viewer.viewport()->width());
    QVERIFY(viewer.horizontalScrollBar()->isVisible());
    viewer.horizontalScrollBar()->setValue(viewer.horizontalScrollBar()->maximum());
    QVERIFY(!viewer.grab().isNull());
    // Once the page is wider than a row, nothing is left to scroll, so the maximum drops to 0.
    viewer.resize(viewer.RowWidth() + 40, 200);
    uitest::Settle();
    QCOMPARE(viewer.horizontalScrollBar()->maximum(), 0);
  }

  void opensOnPictureOrText() {
    DRFilePreviewDlg picture(nullptr, Png(300, 200), QStringLiteral("a.png"));
    QCOMPARE(picture.windowTitle(), QStringLiteral("File Preview - a.png"));
    // There are three tabs, and the picture is the third (index 2), where a PNG opens.
    QCOMPARE(picture.Tabs()->count(), 3);
    QCOMPARE(picture.Tabs()->tabText(2), QStringLiteral(" Picture "));
    QCOMPARE(picture.Tabs()->currentIndex(), int(DRFilePreviewDlg::kPictureTab));
    // Smaller than the page: natural size, centred; larger: fitted.
    QCOMPARE(picture.PicturePage()->PictureRect({400, 400}), QRect(50, 100, 300, 200));
    QCOMPARE(picture.PicturePage()->PictureRect({150, 150}), QRect(0, 25, 150, 100));

    // Bytes that decode as no picture open on the text tab.
    DRFilePreviewDlg text(nullptr, Bytes("hello\n", 6), QStringLiteral("a.txt"));
    QCOMPARE(text.Tabs()->currentIndex(), int(DRFilePreviewDlg::kTextTab));
    QVERIFY(!text.PicturePage()->HasPicture());
  }

  void aFailedReadSays235() {
    CFileSystemNode* fs = nullptr;
    std::unique_ptr<CFileSystemNode> root(browsertest::NewTree(&fs));
    CFileNode* node = browsertest::AddNode(fs, L"gone.txt", 10);  // no extents
    uitest::MessageBoxAnswerer answer;
    // The node has no data runs, so the read fails and PreviewFile reports UiText(235).
    PreviewFile(nullptr, node, nullptr);
    QCOMPARE(answer.Texts(), QStringList{UiText(235)});
    browsertest::AddNode(fs, L"empty.txt", 0);
    // An empty file is refused before any read, with the same 231 that PreviewRefusal gives.
    PreviewFile(nullptr, fs->GetLastAddedChild(), nullptr);
    QCOMPARE(answer.Texts().last(), UiText(231));
  }

  void aStuckReadCanBeCancelled() {
    // A 1000-sector pattern device is wrapped so that any read of sector 10 blocks until
    // ReleaseHangs.
    static auto* disk = new qmtest::CPatternDev(1000);
    static auto* stuck = new qmtest::CFaultInjectingDev(disk);
    stuck->HangSectors(10, 1);
    CFileSystemNode* fs = nullptr;
    std::unique_ptr<CFileSystemNode> root(browsertest::NewTree(&fs));
    // With base 0 and one sector per unit, the run (10, 4) covers sectors 10–13, so the first
    // sector read is the one that hangs.
    fs->SetLocation(0, 1);
    CFileNode* node = browsertest::AddNode(fs, L"stuck.txt", 2048);
    auto runs = std::make_unique<CRAWDataRunList>();
    runs->AddRun(10, 4);
    static_cast<CCommonFileProperties*>(node->GetRecord())->SetDataRunList(std::move(runs));
    // The user presses Cancel as soon as the progress window shows.
    QTimer canceller;
    bool shown = false;
    // Polls the top-level windows every 20 ms. `shown` makes sure Cancel is clicked only once, on
    // the first visible progress dialog.
    QObject::connect(&canceller, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* progress = qobject_cast<QProgressDialog*>(w);
        if (progress && progress->isVisible() && !shown) {
          shown = true;
          if (auto* cancel = progress->findChild<QPushButton*>()) cancel->click();
        }
      }
    });
    canceller.start(20);
    uitest::MessageBoxAnswerer answer;
    QElapsedTimer clock;
    clock.start();
    // PreviewFile blocks until the read ends or is cancelled. Finishing under 3 s with UiText(235)
    // proves that Cancel got it out of the hung read.
    PreviewFile(nullptr, node, stuck);
    QVERIFY(shown);
    QVERIFY(clock.elapsed() < 3000);
    QCOMPARE(answer.Texts(), QStringList{UiText(235)});
    // Frees the read still blocked on sector 10.
    stuck->ReleaseHangs();
  }
};

QTEST_MAIN(PreviewTest)
#include "PreviewTest.moc"
