// What the browser tells of a found file beyond its entry: restored names
// in italics, "damaged" (with how much lies on unreadable sectors) and
// "reassembled" badges, and the tooltip that explains them, in the list and
// the path tree; a scan's unreadable sectors reach the browser, and a
// volume known only from its master file table says so.
#include <QTest>
#include <memory>

#include "BrowserTestTree.h"
#include "UiTestSupport.h"
#include "FaultInjectingDev.h"
#include "fs/FileNode.h"
#include "scan/BuildRootFileNode.h"
#include "storage/DiskDev.h"
#include "storage/SectorRanges.h"
#include "ui/CardFileBrowserPage.h"
#include "ui/CardMainFrame.h"
#include "ui/CardPartiPage.h"
#include "ui/DRRecModeController.h"
#include "ui/DiskListCtrl.h"
#include "ui/FileListModel.h"
#include "ui/IDRThumbnailModel.h"
#include "ui/StateTreeCtrl.h"
#include "ui/ThumbThreadCache.h"
#include "ui/UiText.h"
#include "ui/WizardBtnGroup.h"
#include "ui/browser/FileNotes.h"

using browsertest::AddNode;

namespace {

SystemPaths NoDisks() { return {"/nonexistent/sys", "/nonexistent/dev", "/nonexistent/mountinfo"}; }

QStringList BadgeTexts(const std::vector<CellBadge>& badges) {
  QStringList texts;
  for (const CellBadge& b : badges) texts << b.text;
  return texts;
}

}  // namespace

class FileNotesTest : public QObject {
  Q_OBJECT

private slots:
  void notesFollowTheRecordsState_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("badges");
    QTest::addColumn<QStringList>("tip");
    QTest::newRow("nothing to tell") << 0 << QStringList{} << QStringList{};
    QTest::newRow("deleted only") << int(STATE_DELETED) << QStringList{} << QStringList{};
    QTest::newRow("restored name") << int(STATE_DELETED | STATE_NAME_RESTORED) << QStringList{}
                                   << QStringList{UiText(3700)};
    QTest::newRow("known incomplete") << int(STATE_DAMAGED) << QStringList{"damaged"} << QStringList{UiText(3704)};
    QTest::newRow("reassembled") << int(STATE_REASSEMBLED) << QStringList{"reassembled"} << QStringList{UiText(3705)};
    QTest::newRow("all three") << int(STATE_NAME_RESTORED | STATE_DAMAGED | STATE_REASSEMBLED)
                               << QStringList{"damaged", "reassembled"}
                               << QStringList{UiText(3700), UiText(3704), UiText(3705)};
  }
  void notesFollowTheRecordsState() {
    QFETCH(int, state);
    QFETCH(QStringList, badges);
    QFETCH(QStringList, tip);
    CFileSystemNode* fs = nullptr;
    std::unique_ptr<CFileSystemNode> root(browsertest::NewTree(&fs));
    const FileNotes notes = NotesOf(AddNode(fs, L"IMG_0001.JPG", 5000, 0, static_cast<uint16_t>(state)), nullptr);
    QCOMPARE(BadgeTexts(NoteBadges(notes)), badges);
    QCOMPARE(NotesToolTip(notes), tip.join(QLatin1Char('\n')));
  }

  void unreadableAmountsInWholeKilobytes() {
    QCOMPARE(UnreadableText(312 * 1024, 2048 * 1024), QStringLiteral("312 of 2,048 KB unreadable, saved as zeros"));
    QCOMPARE(UnreadableText(1, 1025), QStringLiteral("1 of 2 KB unreadable, saved as zeros"));
  }

  // A browser over a hand-made tree whose scan could not read one file's
  // second cluster: that file reads "damaged" with its amount; a restored
  // name is in italics in the list and in the path tree.
  void theBrowserShowsTheNotes() {
    CFileSystemNode* fs = nullptr;
    CFileSystemNode* root = browsertest::NewTree(&fs);
    fs->SetLocation(100, 4);
    CFileNode* folder = AddNode(fs, L"DCIM", 0, ATTR_DIRECTORY, STATE_DELETED | STATE_NAME_RESTORED);
    CFileNode* photo = AddNode(fs, L"IMG_0002.JPG", 3 * 2048, 0, STATE_DELETED | STATE_NAME_RESTORED);
    auto runs = std::make_unique<CFATDataRunList>();
    runs->AddRun(10, 3);  // sectors 140-151
    static_cast<CCommonFileProperties*>(photo->GetRecord())->SetDataRunList(std::move(runs));
    CFileNode* plain = AddNode(fs, L"IMG_0003.JPG", 100);

    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    auto* page = new CCardFileBrowserPage(&frame, new CCardWizardBtns, root, nullptr, nullptr);
    page->setGeometry(0, 0, 970, 680);
    page->show();
    uitest::Settle();
    QTreeWidgetItem* folderItem = page->PathTree()->ItemOf(folder);
    QVERIFY(folderItem->font(0).italic());
    QCOMPARE(folderItem->toolTip(0), UiText(3700));
    QVERIFY(!page->PathTree()->ItemOf(fs)->font(0).italic());

    SectorRanges unreadable;
    unreadable.Add(144, 4);
    page->SetUnreadable(unreadable);
    const FileListModel* model = page->ListModel(0);
    const int row = model->RowOf(photo);
    QVERIFY(model->IsTextItalic(row, FILE_COLUMN_NAME));
    QVERIFY(!model->IsTextItalic(row, FILE_COLUMN_SIZE));
    QCOMPARE(BadgeTexts(model->GetBadges(row, FILE_COLUMN_NAME)), QStringList{"damaged"});
    QCOMPARE(model->GetToolTip(row, FILE_COLUMN_NAME),
             UiText(3700) + QLatin1Char('\n') + UnreadableText(2048, 3 * 2048));
    QVERIFY(model->GetBadges(model->RowOf(plain), FILE_COLUMN_NAME).empty());
    // The thumbnails: the restored name in italics, name and notes as tip.
    const IDRThumbnailModel* cells = page->Thumbnails(0)->Model();
    const int cell = page->ThumbCell(0, row);
    QVERIFY(cells->IsTextItalic(cell));
    QVERIFY(!cells->IsTextItalic(page->ThumbCell(0, model->RowOf(plain))));
    QCOMPARE(cells->GetToolTip(cell), QStringLiteral("IMG_0002.JPG\n") + model->GetToolTip(row, FILE_COLUMN_NAME));
    // The list shows the note as the name cell's tooltip; the badge leaves
    // the name its room.
    CDiskListCtrl* list = page->List(0);
    QCOMPARE(list->ToolTipAt(list->CellRect(row, FILE_COLUMN_NAME).center()), model->GetToolTip(row, FILE_COLUMN_NAME));
    QVERIFY(list->CellTextFits(row, FILE_COLUMN_NAME));
    QVERIFY(!list->grab().isNull());
    // The list of another folder keeps knowing the unreadable sectors.
    page->PathTree()->setCurrentItem(folderItem);
    page->PathTree()->setCurrentItem(page->PathTree()->ItemOf(fs));
    QCOMPARE(BadgeTexts(page->ListModel(0)->GetBadges(page->ListModel(0)->RowOf(photo), FILE_COLUMN_NAME)),
             QStringList{"damaged"});
    delete page;
  }

  // A file system rebuilt from a volume known only from its master file
  // table says so after its name in the path tree; others do not.
  void aVolumeKnownOnlyFromItsMasterFileTableSaysSo() {
    CFileSystemNode* fs = nullptr;
    CFileSystemNode* root = browsertest::NewTree(&fs);
    fs->SetFileSystemType(FS_NTFS);
    fs->SetLocation(2048, 8);
    AddNode(fs, L"a.txt", 10);
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    auto* page = new CCardFileBrowserPage(&frame, new CCardWizardBtns, root, nullptr, nullptr);
    QTreeWidgetItem* item = page->PathTree()->topLevelItem(0);
    const QString plain = item->text(0);
    FoundPartition other;
    other.fileSystemType = FS_NTFS;
    other.unitBaseSector = 4096;
    other.sectorsPerCluster = 8;
    other.rebuilt = true;
    other.mftOnly = true;
    FoundPartition mine = other;
    mine.unitBaseSector = 2048;
    page->SetFoundPartitions({other});
    QCOMPARE(item->text(0), plain);
    mine.mftOnly = false;
    page->SetFoundPartitions({mine});
    QCOMPARE(item->text(0), plain);
    mine.mftOnly = true;
    page->SetFoundPartitions({other, mine});
    QCOMPARE(item->text(0), plain + QStringLiteral("\t$MFT Only"));
    delete page;
  }

  // A real scan of the card that could not read part of one photo: the
  // home page hands the unreadable sectors to the browser, which marks that
  // photo (and no other) with how much of it is lost.
  void aScanThatCouldNotReadPartOfAPhotoMarksIt() {
    QM_UI_FIXTURE(image, "ui_card");
    CDiskDev disk(image);
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    // Where the photo lies, from a clean scan.
    std::unique_ptr<CFileSystemNode> clean(BuildRootFileNode(&disk, nullptr, {}, ScanProgress{}, nullptr));
    QVERIFY(clean);
    CFileNode* photo = browsertest::Find(clean->GetFirstChild(), L"DCIM/100CANON/IMG_0004.JPG");
    QVERIFY(photo && photo->GetRecord()->GetDataRunList());
    uint64_t base = 0;
    int perUnit = 0;
    QVERIFY(photo->GetLocation(&base, &perUnit));
    const uint64_t first = base + photo->GetRecord()->GetDataRunList()->Runs().front().start * perUnit + 10;

    qmtest::CFaultInjectingDev card(&disk);
    card.FailSectors(first, 6);
    {
      uitest::MessageBoxAnswerer answers;
      frame.HomePage()->ScanDevice(&card, nullptr);
      QCOMPARE(answers.Texts().size(), 1);  // the unreadable sectors, told once
      QVERIFY2(answers.Texts().front().startsWith(QStringLiteral("6 sectors")), qPrintable(answers.Texts().front()));
    }
    auto* browser = qobject_cast<CDRFileBrowserPage*>(frame.Controller()->TopPage());
    QVERIFY(browser);
    CFileNode* folder = browsertest::Find(browser->Root()->GetFirstChild(), L"DCIM/100CANON");
    browser->PathTree()->setCurrentItem(browser->PathTree()->ItemOf(folder));
    const FileListModel* model = browser->ListModel(0);
    for (int row = 0; row < model->GetCount(); ++row) {
      const bool spoilt = model->GetNode(row)->GetName() == std::wstring(L"IMG_0004.JPG");
      QCOMPARE(BadgeTexts(model->GetBadges(row, FILE_COLUMN_NAME)), spoilt ? QStringList{"damaged"} : QStringList{});
      if (spoilt) {
        QCOMPARE(model->GetToolTip(row, FILE_COLUMN_NAME),
                 UnreadableText(6 * 512, model->GetNode(row)->GetRecord()->GetSize()));
      }
    }
    frame.Controller()->ReturnHome();
  }
};

QTEST_MAIN(FileNotesTest)
#include "FileNotesTest.moc"
