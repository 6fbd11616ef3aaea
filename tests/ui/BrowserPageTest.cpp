// The file browser over a scanned fixture card: the path tree and the list,
// ticking from the tree and with select-all, the type tree, the context
// menu and "Locate in the main list", Recover with nothing ticked, search
// results on the second tab, and opening files into the preview.
#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <numeric>

#include "BrowserTestTree.h"
#include "UiTestSupport.h"
#include "fs/FileNode.h"
#include "storage/DiskDev.h"
#include "ui/CardFileBrowserPage.h"
#include "ui/CardMainFrame.h"
#include "ui/DRFilePreviewDlg.h"
#include "ui/DiskListCtrl.h"
#include "ui/FileListModel.h"
#include "ui/HeadBarBtn.h"
#include "ui/IDRThumbnailModel.h"
#include "ui/SearchFileDlg.h"
#include "ui/SearchFilePanels.h"
#include "ui/StateTreeCtrl.h"
#include "ui/TabCtrlMini.h"
#include "ui/ThumbThreadCache.h"
#include "ui/UiText.h"
#include "ui/WizardBtnGroup.h"

#include <QLineEdit>

using browsertest::Find;

namespace {

// Every path lies under /nonexistent, so nothing the frame reads through these paths exists on the
// host.
SystemPaths NoDisks() { return {"/nonexistent/sys", "/nonexistent/dev", "/nonexistent/mountinfo"}; }

// Names come in the model's own row order, not the list's display order.
std::vector<std::wstring> Names(const FileListModel* model) {
  std::vector<std::wstring> names;
  for (CFileNode* node : model->Nodes()) names.emplace_back(node->GetName());
  return names;
}

bool Contains(const std::vector<std::wstring>& names, const std::wstring& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Returns the first exact-text match at any depth, or null when there is none.
QTreeWidgetItem* TypeItem(CStateTreeCtrl* tree, const QString& text) {
  const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

// Runs check on the first modal window that opens and closes it.
template <typename W>
void OnModal(std::function<void(W*)> check, bool* seen) {
  // The zero-delay timer fires only once the caller's command has entered the dialog's modal loop.
  // OnModal must therefore be called before the command that opens the dialog. If no W appears
  // within 5000 ms, *seen stays false.
  QTimer::singleShot(0, [check, seen] {
    uitest::WaitFor([] { return qobject_cast<W*>(QApplication::activeModalWidget()) != nullptr; }, 5000);
    if (W* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
      *seen = true;
      check(w);
      // Closing the dialog ends its modal loop, so the blocked command returns to the test.
      w->close();
    }
  });
}

}  // namespace

// Qt Test runs init before and cleanup after every private slot, so each test starts from a
// freshly scanned card with a new frame and page.
class BrowserPageTest : public QObject {
  Q_OBJECT

  std::unique_ptr<CDiskDev> device_;
  // Owns the frame. page_ is deleted by hand in cleanup, before the frame goes.
  std::unique_ptr<CCardMainFrame> frame_;
  CCardFileBrowserPage* page_ = nullptr;
  CFileSystemNode* root_ = nullptr;
  CFileNode* card_ = nullptr;

private slots:
  void init() {
    QM_UI_FIXTURE(image, "ui_browser");
    device_ = std::make_unique<CDiskDev>(image);
    root_ = browsertest::ScanCard(device_.get());
    QVERIFY(root_);
    // The scanned tree's first child is the card's file-system node, and every Find path in the
    // tests starts from it.
    card_ = root_->GetFirstChild();
    QVERIFY(card_ && Find(card_, L"DCIM/100CANON/IMG_0001.JPG"));
    frame_ = std::make_unique<CCardMainFrame>(QStringLiteral("c"), nullptr, NoDisks());
    frame_->resize(1000, 700);
    frame_->show();
    page_ = new CCardFileBrowserPage(frame_.get(), new CCardWizardBtns, root_, device_.get(), nullptr);
    page_->setGeometry(0, 0, 1000, 700);
    page_->show();
    uitest::Settle();
  }

  void cleanup() {
    // The page goes first and the frame next. The device goes last, since both the page and the
    // frame were handed its pointer.
    delete page_;
    page_ = nullptr;
    frame_.reset();
    device_.reset();
  }

  void firstPathItemIsOpenAndListsItsFoldersFirst() {
    CStateTreeCtrl* tree = page_->PathTree();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* top = tree->topLevelItem(0);
    QVERIFY(top->isExpanded());
    QCOMPARE(tree->currentItem(), top);
    QCOMPARE(CStateTreeCtrl::NodeOf(top), card_);
    QCOMPARE(page_->ActiveTree(), tree);
    // Folders only in the tree: the card's three and its carved files.
    QCOMPARE(top->childCount(), 4);

    const FileListModel* model = page_->ListModel(0);
    QVERIFY(Contains(Names(model), L"README"));
    // DisplayOrder maps display positions to model rows, so shown lists the names as the user sees
    // them.
    const std::vector<int>& order = page_->List(0)->DisplayOrder();
    QStringList shown;
    for (int row : order) shown << QString::fromWCharArray(model->GetNode(row)->GetName());
    // Folders come first in display order: the four folders are ahead of README.
    QCOMPARE(shown.mid(0, 4), (QStringList{"DCIM", "Docs", "Holiday", "Raw Files"}));
    QVERIFY(shown.contains(QStringLiteral("README")));
    // A folder's size and count come from its whole subtree.
    const int dcim = model->RowOf(Find(card_, L"DCIM"));
    QVERIFY(model->GetCustomValue(dcim, FILE_COLUMN_COUNT) >= 3);
    QCOMPARE(model->GetSize(dcim, FILE_COLUMN_SIZE),
             model->GetSize(dcim, FILE_COLUMN_SIZE));  // cached
    QVERIFY(model->GetSize(dcim, FILE_COLUMN_SIZE) > 200000);
    QCOMPARE(model->GetText(model->RowOf(Find(card_, L"README")), FILE_COLUMN_TYPE), QStringLiteral("File"));
  }

  // An item without check-state data draws no box: on a fresh page, with
  // nothing ticked, every folder (the carved "Raw Files" too) must have one.
  void everyPathItemCarriesACheckStateOnAFreshPage() {
    int items = 0;
    // items counts every item at any depth, since the iterator walks the whole tree.
    for (QTreeWidgetItemIterator it(page_->PathTree()); *it; ++it, ++items) {
      const QVariant state = (*it)->data(0, Qt::CheckStateRole);
      QVERIFY2(state.isValid(), qPrintable((*it)->text(0)));
      QCOMPARE(state.toInt(), int(Qt::Unchecked));
    }
    QVERIFY(items >= 5);
    const auto raw = page_->PathTree()->findItems(QStringLiteral("Raw Files"), Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY(!raw.isEmpty());
  }

  // The browser's own columns at the widths it starts with, in the font
  // the desktop has: no size or time is cut.
  void sizesAndTimesFitTheirColumnsAtDefaultWidths() {
    CDiskListCtrl* list = page_->List(0);
    for (CFileNode* folder : {card_, Find(card_, L"DCIM/100CANON"), Find(card_, L"Holiday")}) {
      // Changing the current path item reloads list 0 with that folder, so the model is fetched
      // again inside the loop.
      page_->PathTree()->setCurrentItem(page_->PathTree()->ItemOf(folder));
      const FileListModel* model = page_->ListModel(0);
      QVERIFY(model->GetCount() > 0);
      for (int row = 0; row < model->GetCount(); ++row) {
        for (int column : {int(FILE_COLUMN_SIZE), int(FILE_COLUMN_MODIFIED)}) {
          // The text of any cell that does not fit is printed, so the cut value shows in the log.
          QVERIFY2(list->CellTextFits(row, column), qPrintable(list->CellText(row, column)));
        }
      }
    }
  }

  void tickingAFolderTicksItsFilesAndMarksTheParentPartly() {
    CStateTreeCtrl* tree = page_->PathTree();
    CFileNode* canon = Find(card_, L"DCIM/100CANON");
    QTreeWidgetItem* item = tree->ItemOf(canon);
    QVERIFY(item);
    // After the toggle the test checks three places: each child record, the folder's own box, and
    // the card's box, which is partly ticked.
    page_->TogglePathItem(item);
    for (CFileNode* f = canon->GetFirstChild(); f; f = f->GetNextSibling()) {
      QCOMPARE(int(f->GetRecord()->GetCheckState()), int(CHECK_FULL));
    }
    QCOMPARE(item->checkState(0), Qt::Checked);
    QCOMPARE(tree->ItemOf(card_)->checkState(0), Qt::PartiallyChecked);
    // The list shows the folder's rows in their new states.
    const FileListModel* model = page_->ListModel(0);
    // In the card's list DCIM reads 1 and README reads 0. Only the ticked folder's branch changed.
    QCOMPARE(model->GetCheckState(model->RowOf(Find(card_, L"DCIM"))), 1);
    QCOMPARE(model->GetCheckState(model->RowOf(Find(card_, L"README"))), 0);
    // Ticking a row of the list toggles its node.
    page_->ListModel(0)->SetCheckState(model->RowOf(Find(card_, L"README")), 0);
    QCOMPARE(int(Find(card_, L"README")->GetRecord()->GetCheckState()), int(CHECK_FULL));
  }

  void selectAllTicksThenClearsTheFolder() {
    page_->SelectAll();
    // The statistics are recomputed before they are read, so the counts include the ticks
    // SelectAll just made.
    root_->RecomputeStatistics();
    QVERIFY(root_->Statistics().files > 0);
    QCOMPARE(root_->Statistics().checkedFiles, root_->Statistics().files);
    QCOMPARE(page_->PathTree()->topLevelItem(0)->checkState(0), Qt::Checked);
    // A second SelectAll on the fully ticked folder clears it again, so the command acts as a
    // toggle.
    page_->SelectAll();
    QCOMPARE(root_->Statistics().checkedFiles, 0u);
    QCOMPARE(page_->PathTree()->topLevelItem(0)->checkState(0), Qt::Unchecked);
  }

  void typeTreeListsFilesOfTheTypeFromAllFolders() {
    CStateTreeCtrl* types = page_->TypeTree();
    QStringList groups;
    for (int i = 0; i < types->topLevelItemCount(); ++i) groups << types->topLevelItem(i)->text(0);
    // The groups are compared in display order, so a change in their order also fails here.
    QCOMPARE(groups, (QStringList{"Graphics", "Multimedia", "Documents", "Archives", "Email",
                                  "Databases and Financials"}));
    QVERIFY(TypeItem(types, QStringLiteral("Microsoft Word Document(.docx)"))->parent()->text(0) ==
            QStringLiteral("Documents"));
    QVERIFY(TypeItem(types, QStringLiteral("(.wmv)"))->parent()->text(0) == QStringLiteral("Multimedia"));

    // Choosing a top-level type group fills list 0 with that group's files from every folder. It
    // also leaves the path tree with no selection and the type tree active.
    types->setCurrentItem(types->topLevelItem(0));
    std::vector<std::wstring> names = Names(page_->ListModel(0));
    for (const wchar_t* name : {L"IMG_0001.JPG", L"IMG_0002.JPG", L"IMG_0004.JPG", L"SMALL.PNG", L"photo.JPEG"}) {
      QVERIFY2(Contains(names, name), qPrintable(QString::fromWCharArray(name)));
    }
    for (const wchar_t* name : {L"README", L"NOTES.TXT", L"REPORT.DOC"}) QVERIFY(!Contains(names, name));
    QVERIFY(page_->PathTree()->selectedItems().isEmpty());
    QCOMPARE(page_->ActiveTree(), types);

    // photo.JPEG is a JPEG.
    QTreeWidgetItem* jpeg = nullptr;
    for (int i = 0; i < types->topLevelItem(0)->childCount(); ++i) {
      QTreeWidgetItem* item = types->topLevelItem(0)->child(i);
      // The child is picked by its type-code data, not by its text.
      if (item->data(0, CStateTreeCtrl::kTypeCodeRole).toInt() == 32) jpeg = item;
    }
    QVERIFY(jpeg);
    types->setCurrentItem(jpeg);
    names = Names(page_->ListModel(0));
    QVERIFY(Contains(names, L"photo.JPEG") && Contains(names, L"IMG_0001.JPG") && !Contains(names, L"SMALL.PNG"));

    // Select-all with the type tree active ticks the rows one by one.
    page_->SelectAll();
    QCOMPARE(int(Find(card_, L"Holiday/photo.JPEG")->GetRecord()->GetCheckState()), int(CHECK_FULL));
    QCOMPARE(int(Find(card_, L"Holiday/SMALL.PNG")->GetRecord()->GetCheckState()), int(CHECK_NONE));
  }

  void recoverWithNothingTickedSays229() {
    uitest::MessageBoxAnswerer answer;
    // With nothing ticked, the command answers with a single message box, whose text
    // MessageBoxAnswerer records.
    page_->OnCommand(7003);
    QCOMPARE(answer.Texts(), QStringList{UiText(229)});
  }

  void contextMenuSearchTabAndLocate() {
    const FileListModel* model = page_->ListModel(0);
    // A folder row gets no context menu, while a file row in list 0 gets two actions.
    QVERIFY(!page_->ContextMenu(6873, model->RowOf(Find(card_, L"DCIM"))));
    std::unique_ptr<QMenu> menu = page_->ContextMenu(6873, model->RowOf(Find(card_, L"README")));
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 2);

    // A search through the dialog fills tab 1.
    bool seen = false;
    // The dialog's modal loop blocks OnCommand(164), so the check is queued first. Inside it the
    // name field is filled and the search is run before the dialog closes.
    OnModal<CSearchFileDlg>(
        [](CSearchFileDlg* dialog) {
          dialog->BasicPanel()->Name()->setText(QStringLiteral("IMG"));
          dialog->DoSearch();
        },
        &seen);
    page_->OnCommand(164);
    QVERIFY(seen);
    QCOMPARE(page_->TabCount(), 2);
    QCOMPARE(page_->TabStrip()->Current(), 1);
    // The title follows SearchTabTitle, whose cases are pinned in searchTabTitles.
    QCOMPARE(page_->TabStrip()->TabText(1), QStringLiteral("Search Files (IMG) "));
    const FileListModel* results = page_->ListModel(1);
    QVERIFY(results->GetCount() >= 3);
    CFileNode* photo = Find(card_, L"DCIM/100CANON/IMG_0004.JPG");
    const int row = results->RowOf(photo);
    QVERIFY(row >= 0);
    // A row in the results list gets a third action that the main list's menu lacks.
    menu = page_->ContextMenu(6972, row);
    QCOMPARE(menu->actions().size(), 3);
    QCOMPARE(menu->actions().at(2)->text(), QStringLiteral("Locate in the main list"));

    // Locate switches back to tab 0, makes the photo's folder current in the path tree and selects
    // the photo's row.
    page_->RunContextCommand(CDRFileBrowserPage::kLocateFile, photo);
    QCOMPARE(page_->TabStrip()->Current(), 0);
    QCOMPARE(CStateTreeCtrl::NodeOf(page_->PathTree()->currentItem()), photo->GetParent());
    QCOMPARE(page_->ListModel(0)->GetNode(page_->List(0)->SelectedRow()), photo);
  }

  void searchTabTitles_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    // Fourteen characters fit whole and end with a space. Fifteen are kept but followed by dots.
    // Thirty are cut to twenty-six plus dots.
    QTest::newRow("14 characters") << "abcdefghijklmn" << "Search Files (abcdefghijklmn) ";
    QTest::newRow("15 characters") << "abcdefghijklmno" << "Search Files (abcdefghijklmno...)";
    QTest::newRow("30 characters") << QString(30, 'x') << "Search Files (" + QString(26, 'x') + "...)";
  }
  void searchTabTitles() {
    QFETCH(QString, text);
    QFETCH(QString, title);
    QCOMPARE(CDRFileBrowserPage::SearchTabTitle(text.toStdWString()), title);
  }

  void openingFilesPreviewsThem() {
    CFileNode* canon = Find(card_, L"DCIM/100CANON");
    // Opening a folder row makes that folder current in the path tree and reloads list 0, so each
    // later RowOf looks in the new folder.
    page_->OpenItem(6873, page_->ListModel(0)->RowOf(Find(card_, L"DCIM")));
    QCOMPARE(CStateTreeCtrl::NodeOf(page_->PathTree()->currentItem()), Find(card_, L"DCIM"));
    page_->OpenItem(6873, page_->ListModel(0)->RowOf(canon));
    QCOMPARE(CStateTreeCtrl::NodeOf(page_->PathTree()->currentItem()), canon);

    bool seen = false;
    int tab = -1;
    // tab records which preview page the dialog starts on: the picture page for the JPEG and the
    // text page for NOTES.TXT.
    OnModal<DRFilePreviewDlg>([&tab](DRFilePreviewDlg* d) { tab = d->Tabs()->currentIndex(); }, &seen);
    page_->OpenItem(6873, page_->ListModel(0)->RowOf(Find(canon, L"IMG_0001.JPG")));
    QVERIFY(seen);
    QCOMPARE(tab, int(DRFilePreviewDlg::kPictureTab));

    // Two steps up from the photo folder lead back to the card.
    page_->GoUp(6873);
    page_->GoUp(6873);
    QCOMPARE(CStateTreeCtrl::NodeOf(page_->PathTree()->currentItem()), card_);
    // Holiday must be opened first, since RowOf only looks in the folder that list 0 shows.
    page_->OpenItem(6873, page_->ListModel(0)->RowOf(Find(card_, L"Holiday")));
    seen = false;
    OnModal<DRFilePreviewDlg>([&tab](DRFilePreviewDlg* d) { tab = d->Tabs()->currentIndex(); }, &seen);
    page_->OpenItem(6873, page_->ListModel(0)->RowOf(Find(card_, L"Holiday/NOTES.TXT")));
    QVERIFY(seen);
    QCOMPARE(tab, int(DRFilePreviewDlg::kTextTab));
  }

  void thumbnailsShowMiniaturesOfThePhotos() {
    CFileNode* canon = Find(card_, L"DCIM/100CANON");
    page_->PathTree()->setCurrentItem(page_->PathTree()->ItemOf(canon));
    // The same command is issued again at the end, and it switches back to the list.
    page_->OnCommand(163);
    QVERIFY(page_->ThumbnailMode(0));
    QVERIFY(page_->ThumbnailToggle()->isChecked());
    ThumbThreadCache* thumbs = page_->Thumbnails(0);
    QVERIFY(thumbs->isVisible() && !page_->List(0)->isVisible());
    // ThumbCell maps a model row to the thumbnail cell that shows it, because cells need not match
    // rows.
    const int cell = page_->ThumbCell(0, page_->ListModel(0)->RowOf(Find(canon, L"IMG_0001.JPG")));
    QSize size;
    // The miniature arrives later, so the test polls until the cell is cached and then reads its
    // size.
    QVERIFY(uitest::WaitFor([&] { return thumbs->IsCached(cell, &size); }));
    QCOMPARE(size, QSize(157, 79));
    page_->OnCommand(163);
    QVERIFY(!thumbs->isVisible() && page_->List(0)->isVisible());
  }

  // The thumbnails run in the order the list shows, also after a new sort;
  // the selection carries over between the two views by file.
  void thumbnailsFollowTheListsSortOrder() {
    page_->PathTree()->setCurrentItem(page_->PathTree()->ItemOf(card_));
    CDiskListCtrl* list = page_->List(0);
    ThumbThreadCache* thumbs = page_->Thumbnails(0);
    const FileListModel* model = page_->ListModel(0);
    auto sameOrder = [&] {
      const std::vector<int>& order = list->DisplayOrder();
      // Cell i must hold the node at display position i, and the two counts must match.
      if (thumbs->Model()->GetCount() != static_cast<int>(order.size())) return false;
      for (int cell = 0; cell < thumbs->Model()->GetCount(); ++cell) {
        if (thumbs->Model()->GetNode(cell) != model->GetNode(order[static_cast<size_t>(cell)])) return false;
      }
      return true;
    };
    QVERIFY(sameOrder());
    list->SortByColumn(FILE_COLUMN_SIZE);
    list->SortByColumn(FILE_COLUMN_SIZE);  // largest first: far from the model's order
    // modelOrder is 0, 1, 2, and so on. Differing from it proves the sort really reordered the
    // rows, so sameOrder is not passing trivially.
    std::vector<int> modelOrder(list->DisplayOrder().size());
    std::iota(modelOrder.begin(), modelOrder.end(), 0);
    QVERIFY(list->DisplayOrder() != modelOrder);
    QVERIFY(sameOrder());

    CFileNode* readme = Find(card_, L"README");
    list->SelectRow(model->RowOf(readme));
    // Switching views carries the selection by node: README, selected in the list, becomes the
    // current cell.
    page_->ToggleThumbnails();
    QCOMPARE(thumbs->Model()->GetNode(thumbs->CurrentCell()), readme);
    thumbs->SetCurrentCell(0);
    page_->ToggleThumbnails();
    // Cell 0 is display position 0, so after switching back the list selects the first row shown.
    QCOMPARE(model->GetNode(list->SelectedRow()), model->GetNode(list->DisplayOrder()[0]));
    // A folder opened from its thumbnail is that folder.
    const int dcimCell = page_->ThumbCell(0, model->RowOf(Find(card_, L"DCIM")));
    // Double-clicking a folder's cell opens that folder in the path tree, just as opening its list
    // row does.
    emit thumbs->itemDoubleClicked(CDRFileBrowserPage::kThumbIds[0], dcimCell);
    QCOMPARE(CStateTreeCtrl::NodeOf(page_->PathTree()->currentItem()), Find(card_, L"DCIM"));
  }
};

QTEST_MAIN(BrowserPageTest)
#include "BrowserPageTest.moc"
