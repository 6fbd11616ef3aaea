// The thumbnail view without a device: the picture fitting rule, the grid
// geometry, what is never read, and the bounded newest-first queue; with a
// device that stops answering: closing the view never waits for it.
#include <QElapsedTimer>
#include <QTest>
#include <memory>
#include <vector>

#include "BrowserTestTree.h"
#include "FaultInjectingDev.h"
#include "PatternDev.h"
#include "fs/FileNode.h"
#include "ui/browser/FileListModel.h"
#include "ui/browser/FileThumbnailModel.h"
#include "ui/preview/PictureFit.h"
#include "ui/browser/ThumbThreadCache.h"
#include "ui/browser/ThumbnailGrid.h"

class ThumbnailTest : public QObject {
  Q_OBJECT

private slots:
  // Worked rows: 1000x500 is fitted to a width of 157, and 500 * 157 / 1000 = 78.5 rounds to 79.
  // The tall photo 480x640 is bounded by a height of 93, and 480 * 93 / 640 = 69.75 rounds to 70.
  // A picture that already fits keeps its size.
  void picturesFitTheCell_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("wide photo, 78.5 rounds up") << QSize(1000, 500) << QSize(157, 79);
    QTest::newRow("small picture stays") << QSize(100, 50) << QSize(100, 50);
    QTest::newRow("full width is scaled") << QSize(157, 50) << QSize(157, 50);
    QTest::newRow("tall photo") << QSize(480, 640) << QSize(70, 93);
    QTest::newRow("one-pixel line") << QSize(5000, 1) << QSize(157, 1);
  }
  void picturesFitTheCell() {
    QFETCH(QSize, picture);
    QFETCH(QSize, shown);
    QCOMPARE(ShownPictureSize(picture, thumbgrid::kImageSize), shown);
  }

  void gridGeometry() {
    // Column pitch is 172. A width of 6 + 172 - 15 fits one column, and 6 + 2 * 172 - 15 fits two.
    QCOMPARE(thumbgrid::Columns(100), 1);
    QCOMPARE(thumbgrid::Columns(6 + 172 - 15), 1);
    QCOMPARE(thumbgrid::Columns(6 + 2 * 172 - 15), 2);
    // With 2 columns, cell 5 is in row 2, column 1: x = 3 + 172 and y = 3 + 2 * 125. Each cell is
    // 157 by 118.
    QCOMPARE(thumbgrid::CellRect(5, 2), QRect(3 + 172, 3 + 2 * 125, 157, 118));
    // Five cells in two columns make three rows, so the height is 3 + 3 * 125.
    QCOMPARE(thumbgrid::ContentHeight(5, 2), 3 + 3 * 125);
    // The box is 13 by 13, inset 5 from the cell's bottom right: 157 - 13 - 5 = 139 and 118 - 13 -
    // 5 = 100.
    QCOMPARE(thumbgrid::CheckBoxRect(QRect(0, 0, 157, 118)), QRect(139, 100, 13, 13));
    QCOMPARE(thumbgrid::CellAt(QPoint(3 + 172 + 10, 3 + 10), 2, 5), 1);
    // x = 163 lies past the first cell's right edge at 3 + 157 = 160 and before the next cell
    // starts at 175. The last check would be cell 5, which does not exist in a count of 5.
    QCOMPARE(thumbgrid::CellAt(QPoint(3 + 160, 10), 2, 5), -1);  // between cells
    QCOMPARE(thumbgrid::CellAt(QPoint(3 + 172 + 10, 3 + 2 * 125 + 10), 2, 5), -1);  // past the last cell
  }

  void queueKeepsTheFortyNewestAndSkipsWhatIsNeverRead() {
    CFileSystemNode* fs = nullptr;
    std::unique_ptr<CFileSystemNode> root(browsertest::NewTree(&fs));
    std::vector<CFileNode*> nodes;
    // Cells 0 to 49 are small JPEGs. Cell 50 is one byte over 15 MiB, 51 is exactly 15 MiB, 52 is
    // a folder and 53 is encrypted.
    for (int i = 0; i < 50; ++i) nodes.push_back(browsertest::AddNode(fs, L"p" + std::to_wstring(i) + L".jpg", 1000));
    nodes.push_back(browsertest::AddNode(fs, L"big.jpg", 15 * 1024 * 1024 + 1));
    nodes.push_back(browsertest::AddNode(fs, L"limit.jpg", 15 * 1024 * 1024));
    nodes.push_back(browsertest::AddNode(fs, L"folder", 0, ATTR_DIRECTORY));
    nodes.push_back(browsertest::AddNode(fs, L"secret.jpg", 1000, ATTR_ENCRYPTED));
    FileListModel list(nodes, root.get(), nullptr);
    FileThumbnailModel cells(&list);

    ThumbThreadCache view(nullptr, 6874);
    view.SetModel(&cells);
    // While held, the worker takes nothing, so the queue can be inspected as requests arrive.
    view.SetHold(true);  // the worker is busy
    for (int cell = 0; cell < 50; ++cell) view.RequestThumbnail(cell);
    std::vector<int> expected;
    // The queue keeps at most 40 cells, newest first: 49 down to 10, with cells 0 to 9 dropped.
    for (int cell = 49; cell >= 10; --cell) expected.push_back(cell);
    QCOMPARE(view.QueuedCells(), expected);
    // A cell already in the queue is not added twice.
    view.RequestThumbnail(49);  // already queued
    QCOMPARE(view.QueuedCells().size(), size_t(40));

    // Setting the model again empties the queue.
    view.SetModel(&cells);
    // Only cell 51 is queued. The oversized file, the folder and the encrypted file are never
    // read, while exactly 15 MiB is still read.
    for (int cell = 50; cell < 54; ++cell) view.RequestThumbnail(cell);
    QCOMPARE(view.QueuedCells(), std::vector<int>{51});

    // Without a device every read fails: the cell keeps its icon and is
    // not tried again.
    view.SetHold(false);
    QVERIFY(QTest::qWaitFor([&] { return view.IsCached(51); }));
    QSize size{1, 1};
    // A failed read is cached with an empty size, and that cached cell is never queued again.
    QVERIFY(view.IsCached(51, &size) && size.isEmpty());
    view.RequestThumbnail(51);
    QVERIFY(view.QueuedCells().empty());
  }

  void aStuckReadNeitherBlocksPaintingNorClosing() {
    // The reader left behind ends after the release, at a moment the test
    // cannot see: the devices stay for the rest of the process.
    static auto* disk = new qmtest::CPatternDev(1000);
    static auto* stuck = new qmtest::CFaultInjectingDev(disk);
    // Sector 10 hangs, and the photo's only run starts there, so the first read of the thumbnail
    // blocks.
    stuck->HangSectors(10, 1);
    CFileSystemNode* fs = nullptr;
    std::unique_ptr<CFileSystemNode> root(browsertest::NewTree(&fs));
    fs->SetLocation(0, 1);
    CFileNode* photo = browsertest::AddNode(fs, L"stuck.jpg", 2048);
    auto runs = std::make_unique<CRAWDataRunList>();
    runs->AddRun(10, 4);
    static_cast<CCommonFileProperties*>(photo->GetRecord())->SetDataRunList(std::move(runs));
    FileListModel list({photo}, root.get(), nullptr);
    FileThumbnailModel cells(&list);

    auto view = std::make_unique<ThumbThreadCache>(nullptr, 6874);
    view->SetDevice(stuck);
    view->SetModel(&cells);
    view->RequestThumbnail(0);
    // Waits until the worker is inside the hanging read before timing the close.
    QVERIFY(QTest::qWaitFor([&] { return stuck->ActiveReads() > 0; }));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!view->IsCached(0));  // what a paint asks: answered at once
    // Destroying the view must return within 2 s while the read is still blocked.
    view.reset();
    QVERIFY(clock.elapsed() < 2000);
    // Releasing the hang lets the reader left behind finish.
    stuck->ReleaseHangs();
  }

  void cellTextsAndOverlays() {
    CFileSystemNode* fs = nullptr;
    std::unique_ptr<CFileSystemNode> root(browsertest::NewTree(&fs));
    std::vector<CFileNode*> nodes{browsertest::AddNode(fs, L"lost.jpg", 1, 0, 0x08 | 0x01),
                                  browsertest::AddNode(fs, L"deleted.jpg", 1, 0, 0x01),
                                  browsertest::AddNode(fs, L"carved.jpg", 1, 0, 0x10),
                                  browsertest::AddNode(fs, L"plain.jpg", 1),
                                  browsertest::AddNode(fs, L"packed.txt", 1, ATTR_COMPRESSED | ATTR_ENCRYPTED),
                                  browsertest::AddNode(fs, L"locked.txt", 1, ATTR_ENCRYPTED)};
    FileListModel list(nodes, root.get(), nullptr);
    FileThumbnailModel cells(&list);
    // Per this test, the first three nodes get overlays 0, 1 and 2, and the plain file gets -1 (no
    // overlay).
    QCOMPARE(cells.GetOverlay(0), 0);
    QCOMPARE(cells.GetOverlay(1), 1);
    QCOMPARE(cells.GetOverlay(2), 2);
    QCOMPARE(cells.GetOverlay(3), -1);
    // Plain files take the view's text colour.
    QVERIFY(!cells.GetTextColor(3).isValid());
    // A file both compressed and encrypted gets blue, so the compressed colour wins over the
    // encrypted green.
    QCOMPARE(cells.GetTextColor(4), QColor(0x00, 0x00, 0xFF));
    QCOMPARE(cells.GetTextColor(5), QColor(0x00, 0xA0, 0x00));
    QVERIFY(!list.GetTextColor(3, 0).isValid());
    QCOMPARE(cells.GetText(0), QStringLiteral("lost.jpg"));
    // Toggling a cell ticks its node; the list shows it as ticked (1).
    cells.ToggleCheck(3, 1);
    QCOMPARE(cells.GetCheckState(3), 1);
    QCOMPARE(int(fs->GetRecord()->GetCheckState()), int(CHECK_PARTIAL));
    // A count of zero formats as an empty string.
    QCOMPARE(FormatFileCount(0), QString());
    QCOMPARE(FormatFileCount(12), QStringLiteral("12"));
  }
};

QTEST_MAIN(ThumbnailTest)
#include "ThumbnailTest.moc"
