/*
 * The file browser page over a scanned tree: a path tree of folders and a type tree of file groups
 * on the left, and one or two tabs on the right, each a list and a thumbnail view of the same
 * files. Choosing in a tree, opening a folder or searching replaces a tab's files through
 * SetTabFiles, which builds fresh list and thumbnail models. Thumbnail cells become list rows
 * through ThumbRow before any handler runs. Ticks live in the nodes: each change goes through
 * root_ and then RefreshChecks, which recomputes statistics, redraws the views and marks a saved
 * scan stale.
 */
#include "ui/browser/DRFileBrowserPage.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QMenu>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSplitter>

#include "app/TextIds.h"
#include "fs/FileNode.h"
#include "fs/FileTime.h"
#include "scan/ScanFile.h"
#include "scan/SessionText.h"
#include "raw/FileTypeTable.h"
#include "scan/BuildRootFileNode.h"
#include "storage/SectorRanges.h"
#include "ui/saving/SaveRoad.h"
#include "ui/widgets/DiskListCtrl.h"
#include "ui/browser/FileListModel.h"
#include "ui/browser/FileThumbnailModel.h"
#include "ui/frame/HeadBar.h"
#include "ui/frame/HeadBarBtn.h"
#include "ui/frame/HeadBarBtns.h"
#include "ui/widgets/ListColumn.h"
#include "ui/widgets/MsgPromptWnd.h"
#include "ui/preview/PreviewFile.h"
#include "ui/browser/SearchFileDlg.h"
#include "ui/browser/ShellFileInfo.h"
#include "ui/browser/StateTreeCtrl.h"
#include "ui/browser/TabBrowserLayoutWnd.h"
#include "ui/browser/TabCtrlMini.h"
#include "ui/frame/TextSearchBtn.h"
#include "ui/browser/ThumbThreadCache.h"
#include "ui/browser/TreeSplitWnd.h"
#include "ui/browser/TypeFileFilter.h"
#include "ui/widgets/UiArt.h"
#include "ui/widgets/UiShortcut.h"
#include "ui/frame/UiCommands.h"
#include "ui/widgets/UiText.h"
#include "ui/frame/WizardBtnGroup.h"
#include "ui/frame/WizardButton.h"
#include "ui/browser/FileNotes.h"

namespace {

// Picture ids for head-bar buttons; each pair is a button's normal and "on" image, in the order
// AddButton takes them.
constexpr int kImageThumbnails = 163;
constexpr int kImageThumbnailsOn = 194;
constexpr int kImageSelectAll = 169;
constexpr int kImageSelectAllOn = 200;
// A search tab title longer than this many characters is replaced by the shorter form in
// SearchTabTitle.
constexpr int kMaxSearchTitle = 30;
// Room for a camera's file name with a "damaged" or "reassembled" badge
// after it, beside the box and the icon.
constexpr int kNameWidth = 240;

// The type tree's groups, in the order shown, with the file whose icon
// stands for each.
constexpr struct {
  // The text id of the group's name, also matched against the type table's group ids in
  // BuildTypeTree.
  int nameId;
  // A file name whose shell icon is shown for the group.
  const char* iconFile;
} kTypeGroups[] = {{173, "file.bmp"}, {176, "file.wav"}, {174, "file.doc"},
                   {175, "file.cab"}, {177, "file.pst"}, {178, "file.mdb"}};
// Types of the second list and the group each joins.
constexpr struct {
  // A type code looked up with FindByCode; the entry is skipped when the table lacks the code.
  int32_t code;
  // The nameId of the kTypeGroups entry this type is added under, after that group's own types.
  int groupId;
} kExtraTypes[] = {{86, 176}};

// Direct children only, in sibling order; a null node, or a node without children, gives an empty
// list.
std::vector<CFileNode*> ChildrenOf(CFileNode* node) {
  std::vector<CFileNode*> children;
  for (CFileNode* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
    children.push_back(child);
  }
  return children;
}

// A file-system root with a non-empty label shows its name followed by " (label)"; other nodes
// show their name alone.
QString PathItemText(const CFileNode* node) {
  QString text = QString::fromWCharArray(node->GetName());
  if (node->IsFileSystemRoot()) {
    const std::wstring& label = static_cast<const CFileSystemNode*>(node)->GetLabel();
    if (!label.empty()) text += QStringLiteral(" (") + QString::fromStdWString(label) + QLatin1Char(')');
  }
  return text;
}

// Codes come from leaves only. Group items carry -1, so an empty group adds nothing. Selecting a
// group collects the codes of all its types; selecting one type collects one code.
void CollectLeafCodes(const QTreeWidgetItem* item, std::vector<int32_t>* codes) {
  if (item->childCount() == 0) {
    const int code = item->data(0, CStateTreeCtrl::kTypeCodeRole).toInt();
    if (code >= 0) codes->push_back(code);
    return;
  }
  for (int i = 0; i < item->childCount(); ++i) CollectLeafCodes(item->child(i), codes);
}

}  // namespace

CDRFileBrowserPage::CDRFileBrowserPage(CDRMainFrame* frame, CWizardBtnGroup* buttons, CFileSystemNode* root,
                                       IStorageDev* device, const DeviceRecord* partition)
    : CBasePage(frame, buttons), root_(root), device_(device), partition_(partition) {
  // Only the browser is made here; the head bar comes later, from the final page class.
  CreateBrowser();
}

CDRFileBrowserPage::~CDRFileBrowserPage() {
  // The views and the thumbnail workers go before the models and the tree
  // they read.
  delete tabs_;
  // Each thumbnail model is reset before its list model, because a FileThumbnailModel points at
  // its list model.
  for (BrowserTab& tab : tab_) {
    tab.thumbModel.reset();
    tab.model.reset();
  }
  // The page owns the tree and deletes it last.
  delete root_;
}

// Builds the search button beside the strip and three strip buttons, and binds Ctrl+F, Ctrl+A and
// Ctrl+S to the same commands as the buttons.
void CDRFileBrowserPage::AddHeadBarButtons(CHeadBar* headBar) {
  searchButton_ = new TextSearchBtn(browsercmd::kSearch, UiText(qm::text::kGenerateAListOfFiles), headBar);
  connect(searchButton_, &TextSearchBtn::clicked, this, [this] { OnCommand(browsercmd::kSearch); });
  searchButton_->show();
  HeadBarBtns* strip = headBar->Buttons();
  // The filter lets eventFilter keep the search button beside the strip when the strip moves or
  // resizes.
  strip->installEventFilter(this);
  strip->AddButton(browsercmd::kSelectAll, kImageSelectAll, kImageSelectAllOn,
                   QStringLiteral("Select All") + QLatin1Char('/') + QStringLiteral("Deselect All"));
  HeadBarBtn* thumbs = strip->AddButton(browsercmd::kToggleThumbnails, kImageThumbnails, kImageThumbnailsOn,
                                        UiText(qm::text::kToggleFilesListInThumbnail));
  // Only the thumbnail button is checkable; ToggleThumbnails and OnTabChanged keep its checked
  // state in step with the shown tab.
  thumbs->setCheckable(true);
  strip->AddButton(uicmd::kSaveScan, UiNamedImage(QStringLiteral("SaveScan")),
                   UiNamedImage(QStringLiteral("SaveScanHover")), UiText(qm::text::kSaveScan));
  const struct {
    int command;
    QKeySequence keys;
  } shortcuts[] = {{browsercmd::kSearch, QKeySequence(Qt::CTRL | Qt::Key_F)},
                   {browsercmd::kSelectAll, QKeySequence(Qt::CTRL | Qt::Key_A)},
                   {uicmd::kSaveScan, QKeySequence(Qt::CTRL | Qt::Key_S)}};
  // A command with no strip button still gets its page shortcut; only the hint is skipped. The
  // search button is outside the strip, so its hint is added to its tooltip below.
  for (const auto& s : shortcuts) {
    if (HeadBarBtn* button = strip->Button(s.command)) button->SetShortcutHint(s.keys);
    AddPageShortcut(this, s.keys, [this, command = s.command] { OnCommand(command); });
  }
  searchButton_->setToolTip(WithShortcut(searchButton_->toolTip(), QKeySequence(Qt::CTRL | Qt::Key_F)));
}

// Null until a head bar exists.
HeadBarBtn* CDRFileBrowserPage::ThumbnailToggle() const {
  return HeadBar() ? HeadBar()->Buttons()->Button(browsercmd::kToggleThumbnails) : nullptr;
}

// Tab 1 exists only after the first search shows results.
int CDRFileBrowserPage::TabCount() const { return tab_[1].layout ? 2 : 1; }
// tab must be 0 or 1; there is no range check.
CDiskListCtrl* CDRFileBrowserPage::List(int tab) const { return tab_[static_cast<size_t>(tab)].list; }
ThumbThreadCache* CDRFileBrowserPage::Thumbnails(int tab) const { return tab_[static_cast<size_t>(tab)].thumbs; }
FileListModel* CDRFileBrowserPage::ListModel(int tab) const { return tab_[static_cast<size_t>(tab)].model.get(); }
bool CDRFileBrowserPage::ThumbnailMode(int tab) const { return tab_[static_cast<size_t>(tab)].thumbMode; }

// Builds the trees, the splitter and tab 0, wires the signals, then fills the trees. The
// connections come before the trees are filled, so making the first path item current fires
// OnPathSelected and fills tab 0.
void CDRFileBrowserPage::CreateBrowser() {
  WizardButtons()->Next()->setText(UiText(qm::text::kRecover254));
  WizardButtons()->Next()->setToolTip(UiText(qm::text::kCheckTheFilesYouWant));

  tabs_ = new CTabCtrlMini(this);
  // The trees are made without a parent and handed to TreeSplitWnd, which places them in the left
  // panel.
  pathTree_ = new CStateTreeCtrl(nullptr, kPathTreeId, true);
  typeTree_ = new CStateTreeCtrl(nullptr, kTypeTreeId, false);
  pathTree_->setAccessibleName(UiText(qm::text::kFileListByItsPath));
  typeTree_->setAccessibleName(UiText(qm::text::kFileListByItsType));
  splitter_ = new QSplitter(Qt::Horizontal);
  splitter_->setHandleWidth(1);
  splitter_->setChildrenCollapsible(false);
  treePanel_ = new TreeSplitWnd(splitter_, pathTree_, typeTree_);
  splitter_->addWidget(treePanel_);
  tab_[0] = MakeTab(0, splitter_, WizardButtons()->Next(), WizardButtons()->Back());
  splitter_->addWidget(tab_[0].layout);
  // Only the tab side grows with the window; the tree panel starts at its own fixed width.
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({TreeSplitWnd::kWidth, 600});
  tabs_->AddTab(splitter_, UiText(qm::text::kFiles));
  tabs_->show();

  connect(pathTree_, &QTreeWidget::itemSelectionChanged, this, &CDRFileBrowserPage::OnPathSelected);
  connect(pathTree_, &CStateTreeCtrl::stateClicked, this, &CDRFileBrowserPage::TogglePathItem);
  connect(typeTree_, &QTreeWidget::itemSelectionChanged, this, &CDRFileBrowserPage::OnTypeSelected);
  connect(tabs_, &CTabCtrlMini::tabChanged, this, &CDRFileBrowserPage::OnTabChanged);

  BuildPathTree();
  BuildTypeTree();
  // Making the first drive current also selects it, which fills tab 0 with its children.
  if (QTreeWidgetItem* first = pathTree_->topLevelItem(0)) {
    first->setExpanded(true);
    pathTree_->setCurrentItem(first);
  }
  // Statistics are recomputed before the boxes are copied from the nodes, in the same order as
  // RefreshChecks.
  root_->RecomputeStatistics();
  pathTree_->RefreshStates();
}

void CDRFileBrowserPage::showEvent(QShowEvent* event) {
  CBasePage::showEvent(event);
  // The head bar is made after the browser, by the final page class.
  if (tabOrderSet_ || !HeadBar()) return;
  // The tab order is set once, on the first show after the head bar exists.
  tabOrderSet_ = true;
  SetTabOrder();
}

// The chain links each widget to the one before it, so the tab order follows the calls below.
void CDRFileBrowserPage::SetTabOrder() {
  // The head bar, the trees, the list (which takes the focus first), then
  // Back and Recover.
  QWidget* previous = nullptr;
  auto chain = [&previous](QWidget* next) {
    if (previous) setTabOrder(previous, next);
    previous = next;
  };
  chain(searchButton_);
  for (HeadBarBtn* b : HeadBar()->Buttons()->Buttons()) chain(b);
  chain(pathTree_);
  chain(typeTree_);
  chain(tab_[0].list);
  // Qt's focus chain skips hidden widgets, so only whichever of the list and the thumbnails is
  // shown takes part.
  chain(tab_[0].thumbs);
  chain(WizardButtons()->Back());
  chain(WizardButtons()->Next());
  tab_[0].list->setFocus();
}

// Builds one tab: the prompt, the list with its columns, the thumbnail view, and their wiring to
// the page's handlers. index picks the control ids, the column set and the saved-settings key.
CDRFileBrowserPage::BrowserTab CDRFileBrowserPage::MakeTab(int index, QWidget* parent, WizardButton* next,
                                                           WizardButton* back) {
  BrowserTab tab;
  tab.layout = new TabBrowserLayoutWnd(parent);
  auto* prompt = new CMsgPromptWnd(
      UiText(device_ ? qm::text::kDoubleClickOnTheFile : qm::text::kTheScannedDeviceIsNot3504), tab.layout);
  tab.list = new CDiskListCtrl(tab.layout, nullptr, QString(), kListIds[index]);
  // Column headers are consecutive text ids starting at kName; widths are in pixels, and the name
  // column is kNameWidth wide.
  const struct {
    int text;
    int kind;
    int width;
  } columns[] = {{qm::text::kName, LIST_COLUMN_TEXT, kNameWidth}, {qm::text::kName + 1, LIST_COLUMN_SIZE, 68},
                 {qm::text::kName + 2, LIST_COLUMN_TEXT, 114}, {qm::text::kName + 3, LIST_COLUMN_TIME, 122},
                 {qm::text::kName + 4, LIST_COLUMN_CUSTOM, 75}, {qm::text::kName + 5, LIST_COLUMN_TIME, 120},
                 {qm::text::kName + 6, LIST_COLUMN_TIME, 120}};
  for (const auto& c : columns) tab.list->AddColumn(UiText(c.text), c.kind, c.width);
  // Search results come from many folders: each says where it was found.
  if (index == 1) tab.list->AddColumn(UiText(qm::text::kLocation), LIST_COLUMN_TEXT, 200);
  // The file-count column gets its own formatter and sort comparer.
  tab.list->SetColumnFormat(FILE_COLUMN_COUNT, FormatFileCount, CompareFileCounts);
  tab.list->SetColumnHidden(FILE_COLUMN_CREATED, true);
  tab.list->SetColumnHidden(FILE_COLUMN_ACCESSED, true);
  tab.list->SetCheckBoxes(true);
  // Folders sort before files, the default sort is by name, and the name column takes the spare
  // width.
  tab.list->SetFoldersFirst(true);
  tab.list->SortByColumn(FILE_COLUMN_NAME);
  tab.list->SetStretchColumn(FILE_COLUMN_NAME);
  if (index == 1) tab.list->SetStretchColumn(FILE_COLUMN_LOCATION);
  // Each tab keeps its column layout under its own key.
  tab.list->RememberColumns(index == 0 ? QStringLiteral("files") : QStringLiteral("search"));
  tab.list->setAccessibleName(UiText(index == 0 ? qm::text::kFoundFiles : qm::text::kSearchResults));
  tab.thumbs = new ThumbThreadCache(tab.layout, kThumbIds[index]);
  tab.thumbs->setAccessibleName(UiText(qm::text::kThumbnailsOfTheListedFiles));
  // The thumbnail view reads miniatures from the device, which may be null.
  tab.thumbs->SetDevice(device_);
  tab.layout->SetParts(prompt, tab.list, tab.thumbs, next, back);

  connect(tab.list, &CDiskListCtrl::itemOpen, this, &CDRFileBrowserPage::OpenItem);
  connect(tab.list, &CDiskListCtrl::itemDoubleClicked, this, &CDRFileBrowserPage::OpenItem);
  connect(tab.list, &CDiskListCtrl::goUp, this, &CDRFileBrowserPage::GoUp);
  connect(tab.list, &CDiskListCtrl::itemContext, this, &CDRFileBrowserPage::ShowContextMenu);
  // Thumbnail cells run in the list's display order: the page speaks in
  // list rows.
  auto byRow = [this, index](void (CDRFileBrowserPage::*handler)(int, int)) {
    return [this, index, handler](int id, int cell) { (this->*handler)(id, ThumbRow(index, cell)); };
  };
  connect(tab.thumbs, &DRThumbnailCtrl::itemOpen, this, byRow(&CDRFileBrowserPage::OpenItem));
  connect(tab.thumbs, &DRThumbnailCtrl::itemDoubleClicked, this, byRow(&CDRFileBrowserPage::OpenItem));
  // goUp carries no cell, so it is connected directly.
  connect(tab.thumbs, &DRThumbnailCtrl::goUp, this, &CDRFileBrowserPage::GoUp);
  connect(tab.thumbs, &DRThumbnailCtrl::itemContext, this, byRow(&CDRFileBrowserPage::ShowContextMenu));
  // A new sort order: the cells, and their cached miniatures, move.
  connect(tab.list, &CDiskListCtrl::orderChanged, this, [this, index] {
    BrowserTab& t = tab_[static_cast<size_t>(index)];
    if (t.thumbModel) t.thumbs->SetModel(t.thumbModel.get());
  });
  return tab;
}

// Fills the path tree with folders only. Items are created while their parent is processed, in
// sibling order, so the shown order matches the tree even though the stack pops children
// last-first.
void CDRFileBrowserPage::BuildPathTree() {
  static const QFileIconProvider provider;
  const QIcon drive = QIcon::fromTheme(QStringLiteral("drive-removable-media"), provider.icon(QFileIconProvider::Drive));
  const QIcon folder = ShellFileIcon(QString(), true);
  // Folders only, in sibling order, without recursion.
  std::vector<std::pair<CFileNode*, QTreeWidgetItem*>> stack;
  for (CFileNode* child = root_->GetFirstChild(); child; child = child->GetNextSibling()) {
    // Top-level entries that are not folders are skipped as well.
    if (!child->IsFolder()) continue;
    auto* item = new QTreeWidgetItem(pathTree_, QStringList(PathItemText(child)));
    item->setIcon(0, drive);
    stack.emplace_back(child, item);
  }
  while (!stack.empty()) {
    auto [node, item] = stack.back();
    stack.pop_back();
    // The flags lack ItemIsUserCheckable, so Qt never toggles a box by itself; CStateTreeCtrl
    // turns clicks into stateClicked instead.
    item->setData(0, CStateTreeCtrl::kNodeRole, QVariant::fromValue(static_cast<void*>(node)));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    const FileNotes notes = NotesOf(node, nullptr);
    // A folder with a restored name is shown in italics and carries the notes as its tooltip,
    // which also stops CStateTreeCtrl's clipped-name tooltip for that folder.
    if (notes.restoredName) {
      QFont italic = item->font(0);
      italic.setItalic(true);
      item->setFont(0, italic);
      item->setToolTip(0, NotesToolTip(notes));
    }
    for (CFileNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (!child->IsFolder()) continue;
      auto* sub = new QTreeWidgetItem(item, QStringList(PathItemText(child)));
      sub->setIcon(0, folder);
      stack.emplace_back(child, sub);
    }
  }
}

// Builds one item for each kTypeGroups entry, with the table's types of the same group id under
// it, followed by any kExtraTypes assigned to that group.
void CDRFileBrowserPage::BuildTypeTree() {
  const CFileTypeTable& table = GetFileTypeTable();
  for (const auto& group : kTypeGroups) {
    auto* groupItem = new QTreeWidgetItem(typeTree_, QStringList(UiText(group.nameId)));
    groupItem->setIcon(0, ShellFileIcon(QString::fromLatin1(group.iconFile), false));
    // -1 marks a group, so CollectLeafCodes ignores a group that has no types.
    groupItem->setData(0, CStateTreeCtrl::kTypeCodeRole, -1);
    auto add = [&](int32_t code, const std::wstring& extension) {
      auto* item = new QTreeWidgetItem(groupItem, QStringList(QString::fromStdWString(table.DisplayName(code))));
      item->setIcon(0, ShellFileIcon(QStringLiteral("File.") + QString::fromStdWString(extension), false));
      item->setData(0, CStateTreeCtrl::kTypeCodeRole, code);
    };
    // Every table group with this id contributes its types, in the table's order.
    for (const FileTypeGroup& tableGroup : table.Groups()) {
      if (tableGroup.nameId != group.nameId) continue;
      for (const FileTypeInfo& type : tableGroup.types) add(type.code, type.extension);
    }
    for (const auto& extra : kExtraTypes) {
      const FileTypeInfo* type = table.FindByCode(extra.code);
      if (extra.groupId == group.nameId && type) add(type->code, type->extension);
    }
  }
}

// The new models are made and handed to the views before the assignments below destroy the old
// ones, so no view is left pointing at a freed model. The thumbnail model is replaced first, since
// it points at the list model.
void CDRFileBrowserPage::SetTabFiles(int tab, std::vector<CFileNode*> nodes) {
  BrowserTab& t = tab_[static_cast<size_t>(tab)];
  // The model calls RefreshChecks back when it changes a tick.
  auto model = std::make_unique<FileListModel>(std::move(nodes), root_, [this] { RefreshChecks(); });
  // The model borrows the page's unreadable ranges; SetUnreadable passes any new pointer to every
  // model.
  model->SetUnreadable(unreadable_.get());
  auto thumbModel = std::make_unique<FileThumbnailModel>(model.get(), t.list);
  t.list->SetModel(model.get());
  t.thumbs->SetModel(thumbModel.get());
  t.thumbModel = std::move(thumbModel);
  t.model = std::move(model);
}

void CDRFileBrowserPage::SetUnreadable(const SectorRanges& unreadable) {
  // An empty set is stored as null, so the models get no ranges at all.
  unreadable_ = unreadable.Empty() ? nullptr : std::make_unique<SectorRanges>(unreadable);
  for (BrowserTab& tab : tab_) {
    if (!tab.model) continue;
    tab.model->SetUnreadable(unreadable_.get());
    tab.list->viewport()->update();
  }
}

// The facts are kept whole for SaveScanTo.
void CDRFileBrowserPage::SetScanFacts(qm::ScanFacts facts) {
  facts_ = std::move(facts);
  SetUnreadable(facts_.unreadable);
  SetFoundPartitions(facts_.partitions);
}

// Appends a partition suffix to each top-level file-system root that matches a rebuilt partition
// by file-system type, base sector and sectors per cluster; the first match wins. The text is
// rebuilt from PathItemText each time, so a second call does not add the suffix twice.
void CDRFileBrowserPage::SetFoundPartitions(const std::vector<FoundPartition>& partitions) {
  for (int i = 0; i < pathTree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = pathTree_->topLevelItem(i);
    const CFileNode* node = CStateTreeCtrl::NodeOf(item);
    uint64_t base = 0;
    int perUnit = 0;
    // Items without a node, items that are not roots, and roots whose location is unknown keep
    // their text.
    if (!node || !node->IsFileSystemRoot() || !node->GetLocation(&base, &perUnit)) continue;
    for (const FoundPartition& p : partitions) {
      if (!p.rebuilt || p.fileSystemType != node->GetFileSystemType() || p.unitBaseSector != base ||
          p.sectorsPerCluster != static_cast<uint32_t>(perUnit)) {
        continue;
      }
      item->setText(0, PathItemText(node) + QString::fromStdWString(PartitionListSuffix(p)));
      break;
    }
  }
}

// The first selected item fills tab 0 with the children of its folder.
void CDRFileBrowserPage::OnPathSelected() {
  const QList<QTreeWidgetItem*> selected = pathTree_->selectedItems();
  if (selected.isEmpty()) return;
  SetTabFiles(0, ChildrenOf(CStateTreeCtrl::NodeOf(selected.front())));
  {
    // The other tree's selection is cleared with its signals blocked, so its handler does not
    // refill tab 0; activeTree_ records which tree filled the tab, for SelectAll.
    const QSignalBlocker block(typeTree_);
    typeTree_->clearSelection();
  }
  activeTree_ = pathTree_;
}

void CDRFileBrowserPage::OnTypeSelected() {
  const QList<QTreeWidgetItem*> selected = typeTree_->selectedItems();
  if (selected.isEmpty()) return;
  std::vector<int32_t> codes;
  CollectLeafCodes(selected.front(), &codes);
  // The codes become type keys, and then the matching files anywhere under root_.
  SetTabFiles(0, FilesWithTypeKeys(root_, TypeKeysOfCodes(codes)));
  {
    const QSignalBlocker block(pathTree_);
    pathTree_->clearSelection();
  }
  activeTree_ = typeTree_;
}

// Runs after any tick change, including changes reported by the models' callbacks.
void CDRFileBrowserPage::RefreshChecks() {
  // The saved scan holds the ticks: a changed tick is not in it.
  savedScanCurrent_ = false;
  // Statistics come first, so the path tree's boxes and the views read current counts.
  root_->RecomputeStatistics();
  pathTree_->RefreshStates();
  pathTree_->viewport()->update();
  typeTree_->viewport()->update();
  for (BrowserTab& tab : tab_) {
    // Tab 1 is skipped until a search has made it.
    if (!tab.layout) continue;
    tab.list->viewport()->update();
    tab.thumbs->viewport()->update();
  }
}

void CDRFileBrowserPage::TogglePathItem(QTreeWidgetItem* item) {
  CFileNode* node = CStateTreeCtrl::NodeOf(item);
  if (!node) return;
  // The node's state is changed through root_, then every view is refreshed.
  root_->SetCheckState(node, false, 3);
  RefreshChecks();
}

// Ticks or clears the whole listing of the current tab, choosing by its first row. If the rows are
// ticked, unticked, ticked, the first row is fully ticked, so everything is cleared; if the first
// row is unticked, everything is ticked.
void CDRFileBrowserPage::SelectAll() {
  const int current = tabs_->Current();
  FileListModel* model = ListModel(current);
  if (!model || model->GetCount() == 0) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const CFileNode* first = model->GetNode(0);
  // A first row without a record counts as not ticked, so everything is ticked.
  const int state = first->GetRecord() && first->GetRecord()->GetCheckState() == CHECK_FULL ? CHECK_NONE : CHECK_FULL;
  // When tab 0 lists a folder chosen in the path tree, one call on the parent folder covers the
  // listing; type lists and search results are set node by node.
  if (current == 0 && activeTree_ == pathTree_ && first->GetParent()) {
    root_->SetCheckState(first->GetParent(), false, state);
  } else {
    for (CFileNode* node : model->Nodes()) root_->SetCheckState(node, false, state);
  }
  RefreshChecks();
  QApplication::restoreOverrideCursor();
}

// The selection follows the switch: entering thumbnails makes the cell of the list's selected row
// current, and leaving selects the row of the current cell when there is one.
void CDRFileBrowserPage::ToggleThumbnails() {
  const int current = tabs_->Current();
  BrowserTab& tab = tab_[static_cast<size_t>(current)];
  tab.thumbMode = !tab.thumbMode;
  if (HeadBarBtn* toggle = ThumbnailToggle()) toggle->setChecked(tab.thumbMode);
  if (tab.thumbMode) {
    tab.thumbs->SetCurrentCell(ThumbCell(current, tab.list->SelectedRow()));
  } else if (tab.thumbs->CurrentCell() >= 0) {
    tab.list->SelectRow(ThumbRow(current, tab.thumbs->CurrentCell()));
  }
  tab.layout->ShowThumbnails(tab.thumbMode);
}

// Each tab keeps its own mode; the shown tab's mode is applied and reflected in the toggle button.
// An index outside the existing tabs is ignored.
void CDRFileBrowserPage::OnTabChanged(int index) {
  if (index < 0 || index >= TabCount()) return;
  BrowserTab& tab = tab_[static_cast<size_t>(index)];
  tab.layout->ShowThumbnails(tab.thumbMode);
  if (HeadBarBtn* toggle = ThumbnailToggle()) toggle->setChecked(tab.thumbMode);
}

// The long form replaces "%s" with the whole search text. When the result exceeds kMaxSearchTitle
// characters, the short form gets the first 26 characters in place of "%.26s". A 40-character
// search text therefore always takes the short form.
QString CDRFileBrowserPage::SearchTabTitle(const std::wstring& titleText) {
  const QString text = QString::fromStdWString(titleText);
  QString title = UiText(qm::text::kSearchFiles325);
  title.replace(QStringLiteral("%s"), text);
  if (title.size() <= kMaxSearchTitle) return title;
  title = UiText(qm::text::kSearchFiles326);
  title.replace(QStringLiteral("%.26s"), text.left(26));
  return title;
}

void CDRFileBrowserPage::SearchFiles() {
  CFileNode* folder = CStateTreeCtrl::NodeOf(pathTree_->currentItem());
  // Without a selected current folder, the search starts at root_'s first child.
  if (!folder || pathTree_->selectedItems().isEmpty()) folder = root_->GetFirstChild();
  std::vector<CFileNode*> results;
  CSearchFileDlg dialog(this, folder, root_, &results);
  const bool found = dialog.exec() == QDialog::Accepted;
  // Auto-selected results were ticked by the search.
  RefreshChecks();
  // The results open only when the dialog was accepted; the refresh above runs either way.
  if (found) ShowSearchResults(std::move(results), dialog.TitleText());
}

void CDRFileBrowserPage::ShowSearchResults(std::vector<CFileNode*> files, const std::wstring& titleText) {
  const QString title = SearchTabTitle(titleText);
  // The first results make tab 1, with its own Back and Recover pair kept in the tab; later
  // results only retitle it.
  if (!tab_[1].layout) {
    // Tab 1 keeps its own plain pair of buttons with the same commands.
    auto buttons = std::make_unique<CWizardBtnGroup>();
    buttons->CreateButtons(this, nullptr);
    for (WizardButton* b : {buttons->Next(), buttons->Back()}) {
      connect(b, &WizardButton::clicked, this, [this, id = b->Command()] { OnCommand(id); });
    }
    tab_[1] = MakeTab(1, tabs_, buttons->Next(), buttons->Back());
    tab_[1].buttons = std::move(buttons);
    tabs_->AddTab(tab_[1].layout, title);
  } else {
    tabs_->SetTabText(1, title);
  }
  // The files are set once the tab exists, and then tab 1 is shown.
  SetTabFiles(1, std::move(files));
  tabs_->SetCurrent(1);
}

int CDRFileBrowserPage::ThumbRow(int tab, int cell) const {
  const FileThumbnailModel* cells = tab_[static_cast<size_t>(tab)].thumbModel.get();
  // Before a thumbnail model exists, cell and row are taken to be the same.
  return cells ? cells->RowOfCell(cell) : cell;
}

int CDRFileBrowserPage::ThumbCell(int tab, int row) const {
  const FileThumbnailModel* cells = tab_[static_cast<size_t>(tab)].thumbModel.get();
  return cells ? cells->CellOfRow(row) : row;
}

int CDRFileBrowserPage::TabOfControl(int id) const {
  // The ids of tab 1's list and thumbnail view select tab 1; any other id counts as tab 0.
  return id == kListIds[1] || id == kThumbIds[1] ? 1 : 0;
}

// Files open in the preview when a device is present. A folder in tab 0 is selected in the path
// tree, whose selection handler refills tab 0. A folder in tab 1 refills tab 0 directly and
// switches to it, leaving the path tree's selection as it was.
void CDRFileBrowserPage::OpenItem(int id, int row) {
  const int tab = TabOfControl(id);
  FileListModel* model = ListModel(tab);
  CFileNode* node = model ? model->GetNode(row) : nullptr;
  if (!node) return;
  if (!node->IsFolder()) {
    if (DeviceHere()) PreviewFile(this, node, device_);
    return;
  }
  if (tab == 0) {
    if (QTreeWidgetItem* item = pathTree_->ItemOf(node)) {
      // Ancestors are expanded so the item can be shown and selected.
      for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) up->setExpanded(true);
      pathTree_->setCurrentItem(item);
    }
    return;
  }
  SetTabFiles(0, ChildrenOf(node));
  tabs_->SetCurrent(0);
}

// Only tab 0 goes up, and only from a selected item that has a parent; a top-level drive stays
// where it is.
void CDRFileBrowserPage::GoUp(int id) {
  if (TabOfControl(id) != 0) return;
  QTreeWidgetItem* item = pathTree_->currentItem();
  if (item && item->parent() && !pathTree_->selectedItems().isEmpty()) pathTree_->setCurrentItem(item->parent());
}

// There is no menu for folders or for rows without a node. Each action carries its command in
// data() for RunContextCommand, and "Locate" is offered in tab 1 only.
std::unique_ptr<QMenu> CDRFileBrowserPage::ContextMenu(int id, int row) {
  const int tab = TabOfControl(id);
  FileListModel* model = ListModel(tab);
  CFileNode* node = model ? model->GetNode(row) : nullptr;
  if (!node || node->IsFolder()) return nullptr;
  auto menu = std::make_unique<QMenu>(this);
  menu->addAction(QStringLiteral("Recover file"))->setData(kRecoverFile);
  // Enter in the list previews the selected file; the menu says so (the
  // text after the tab is shown as the item's key, not bound to it).
  menu->addAction(QStringLiteral("Preview file") + QLatin1Char('\t') +
                  QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText))
      ->setData(kPreviewFile);
  if (tab == 1) menu->addAction(UiText(qm::text::kLocateInTheMainList))->setData(kLocateFile);
  return menu;
}

void CDRFileBrowserPage::ShowContextMenu(int id, int row) {
  std::unique_ptr<QMenu> menu = ContextMenu(id, row);
  if (!menu) return;
  // The node is looked up again for the row that ContextMenu already checked, so it is non-null.
  CFileNode* node = ListModel(TabOfControl(id))->GetNode(row);
  // A dismissed menu runs nothing.
  if (QAction* chosen = menu->exec(QCursor::pos())) RunContextCommand(chosen->data().toInt(), node);
}

void CDRFileBrowserPage::RunContextCommand(int command, CFileNode* node) {
  // Recover and preview need the device and show DeviceHere's notice without it; locate does not.
  if ((command == kRecoverFile || command == kPreviewFile) && !DeviceHere()) return;
  switch (command) {
    case kRecoverFile: RecoverSingleFile(Frame(), node, device_); break;
    case kPreviewFile: PreviewFile(this, node, device_); break;
    case kLocateFile: LocateInMainList(node); break;
    default: break;
  }
}

// Selects the node's parent folder in the path tree, which refills tab 0 at once through
// OnPathSelected, so RowOf can then find the node. setSelected makes sure the item ends up
// selected.
void CDRFileBrowserPage::LocateInMainList(CFileNode* node) {
  QTreeWidgetItem* item = node ? pathTree_->ItemOf(node->GetParent()) : nullptr;
  if (!item) return;
  for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) up->setExpanded(true);
  pathTree_->clearSelection();
  pathTree_->setCurrentItem(item);
  item->setSelected(true);
  // RowOf reads the model built by the selection change above.
  const int row = tab_[0].model->RowOf(node);
  tab_[0].list->SelectRow(row);
  // The thumbnail view's current cell follows the row, through ThumbCell.
  tab_[0].thumbs->SetCurrentCell(ThumbCell(0, row));
  tabs_->SetCurrent(0);
}

// Counts are recomputed first so the test sees the current ticks; with nothing ticked a notice is
// shown, and the device is required after that.
void CDRFileBrowserPage::RecoverChecked() {
  root_->RecomputeStatistics();
  if (root_->Statistics().checkedFiles == 0) {
    QMessageBox::information(this, ProductName(), UiText(qm::text::kPleaseCheckTheFilesThat));
    return;
  }
  if (!DeviceHere()) return;
  StartRecoverCheckedFiles(Frame(), root_, device_);
  // The views are refreshed after the road returns.
  RefreshChecks();
}

void CDRFileBrowserPage::OnCommand(int id) {
  switch (id) {
    case browsercmd::kSearch: SearchFiles(); return;
    case browsercmd::kSelectAll: SelectAll(); return;
    case browsercmd::kToggleThumbnails: ToggleThumbnails(); return;
    case uicmd::kNext: RecoverChecked(); return;
    case uicmd::kSaveScan: SaveScan(); return;
    // Unknown commands go to the base page.
    default: CBasePage::OnCommand(id); return;
  }
}

void CDRFileBrowserPage::LayoutPage(int width, int height) {
  // The tabs fill the page below the head bar.
  tabs_->setGeometry(0, CHeadBar::kHeight, width, height - CHeadBar::kHeight);
  PlaceSearchButton();
}

void CDRFileBrowserPage::PlaceSearchButton() {
  if (!searchButton_ || !HeadBar()) return;
  const QRect strip = HeadBar()->Buttons()->geometry();
  // The search button sits just left of the strip, centred on it vertically.
  searchButton_->move(strip.left() - TextSearchBtn::kWidth, strip.top() + (strip.height() - TextSearchBtn::kHeight) / 2);
}

bool CDRFileBrowserPage::eventFilter(QObject* watched, QEvent* event) {
  // Only moves and resizes of the strip matter; every event still goes on to the base filter.
  if (HeadBar() && watched == HeadBar()->Buttons() && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    PlaceSearchButton();
  }
  return CBasePage::eventFilter(watched, event);
}

// Shows a notice and returns false when the page has no device.
bool CDRFileBrowserPage::DeviceHere() {
  if (device_) return true;
  QMessageBox::information(this, ProductName(), UiText(qm::text::kTheScannedDeviceIsNot3507));
  return false;
}

void CDRFileBrowserPage::SaveScan() {
  // The dialog title is the command's text without its "...".
  QFileDialog dialog(this, UiText(qm::text::kSaveScan).remove(QStringLiteral("...")));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(UiText(qm::text::kQuillmarkScansQms));
  dialog.setDefaultSuffix(QStringLiteral("qms"));
  // The time uses a hyphen in place of a colon, which some file systems refuse in names.
  const QString when = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm"));
  dialog.selectFile(QString::fromStdWString(qm::SessionText(qm::text::kScanQms, {when.toStdWString()})));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  SaveScanTo(dialog.selectedFiles().first());
}

bool CDRFileBrowserPage::SaveScanTo(const QString& path) {
  // A file written onto the card being recovered could overwrite lost files.
  if (!MaySaveScanAt(Frame(), root_, device_, path)) return false;
  // savedAt is set before writing, so the file records when it was saved.
  facts_.savedAt = FileTimeFromUnix(QDateTime::currentSecsSinceEpoch());
  std::wstring error;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Evidence is read from the device only when a device is present and facts_.evidence.kept is
  // false.
  if (device_ && !facts_.evidence.kept) facts_.evidence = qm::ReadScanEvidence(device_, facts_.partitions, root_);
  const bool saved = qm::SaveScanFile(path.toStdString(), facts_, root_, &error);
  QApplication::restoreOverrideCursor();
  // On failure the writer's error text is shown, and the scan stays marked as unsaved.
  if (!saved) {
    QMessageBox::warning(this, ProductName(), QString::fromStdWString(error));
    return false;
  }
  // ConfirmLeave no longer asks until a tick changes.
  savedScanCurrent_ = true;
  QMessageBox::information(
      this, ProductName(),
      QString::fromStdWString(qm::SessionText(qm::text::kTheScanWasSavedTo, {path.toStdWString()})));
  return true;
}

// The tree holds items when the root has at least one child.
bool CDRFileBrowserPage::ListHoldsItems() const { return root_ && root_->GetFirstChild(); }

bool CDRFileBrowserPage::ConfirmLeave() {
  // Nothing is lost when the scan, as it stands, was saved.
  if (!ListHoldsItems() || savedScanCurrent_) return true;
  QMessageBox box(QMessageBox::Question, ProductName(), UiText(qm::text::kAreYouSureYouWant),
                  QMessageBox::Yes | QMessageBox::No, this);
  // No is the default, so Enter keeps the user on the page.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}
