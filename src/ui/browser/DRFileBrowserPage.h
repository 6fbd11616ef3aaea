// The file browser page: the tree of found files of one scan, by path and
// by type on the left, the content of the chosen folder or type as a list
// or as thumbnails on the right, search results on a second tab. Every
// file and folder can be ticked; Recover saves the ticked files. The page
// owns the tree. Leaving a page that shows files asks first, since the
// scan would have to be done again, unless the scan was saved as it stands. Keys: Ctrl+F searches, Ctrl+A ticks
// or clears what the list shows, Ctrl+S saves the scan; in the list Space
// ticks and Enter opens or previews.
#pragma once

#include <QPointer>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "scan/ScanFacts.h"
#include "ui/frame/BasePage.h"

class CDiskListCtrl;
class CFileNode;
class CFileSystemNode;
class CStateTreeCtrl;
class CTabCtrlMini;
class FileListModel;
class FileThumbnailModel;
class HeadBarBtn;
class IStorageDev;
class QMenu;
class QSplitter;
class QTreeWidgetItem;
class TabBrowserLayoutWnd;
class TextSearchBtn;
class ThumbThreadCache;
class TreeSplitWnd;
class WizardButton;
struct DeviceRecord;

namespace browsercmd {
constexpr int kToggleThumbnails = 163;
constexpr int kSearch = 164;
constexpr int kSelectAll = 169;
}  // namespace browsercmd

class CDRFileBrowserPage : public CBasePage {
  Q_OBJECT

public:
  static constexpr int kPathTreeId = 1001;
  static constexpr int kTypeTreeId = 2002;
  static constexpr int kListIds[2] = {6873, 6972};
  static constexpr int kThumbIds[2] = {6874, 6973};

  // Context menu items.
  enum ContextCommand { kRecoverFile = 1, kPreviewFile = 2, kLocateFile = 3 };

  CDRFileBrowserPage(CDRMainFrame* frame, CWizardBtnGroup* buttons, CFileSystemNode* root, IStorageDev* device,
                     const DeviceRecord* partition);
  ~CDRFileBrowserPage() override;

  bool ConfirmLeave() override;
  void OnCommand(int id) override;

  CFileSystemNode* Root() const { return root_; }
  // The sectors the scan could not read: files on them are marked damaged,
  // with how much of them is lost.
  void SetUnreadable(const SectorRanges& unreadable);
  // The partitions the scan found: a file system rebuilt from one known
  // only from its master file table says so after its name.
  void SetFoundPartitions(const std::vector<FoundPartition>& partitions);
  // Null when the tree came from a saved scan whose device is not here:
  // the files can be browsed, not read.
  IStorageDev* Device() const { return device_; }
  const DeviceRecord* Partition() const { return partition_; }

  CStateTreeCtrl* PathTree() const { return pathTree_; }
  CStateTreeCtrl* TypeTree() const { return typeTree_; }
  CStateTreeCtrl* ActiveTree() const { return activeTree_; }
  CTabCtrlMini* TabStrip() const { return tabs_; }
  // Tab 1 exists after the first search.
  int TabCount() const;
  CDiskListCtrl* List(int tab) const;
  ThumbThreadCache* Thumbnails(int tab) const;
  FileListModel* ListModel(int tab) const;
  // A tab's thumbnail cells follow its list's sort order: the list row of a
  // cell, and the cell of a row.
  int ThumbRow(int tab, int cell) const;
  int ThumbCell(int tab, int row) const;
  bool ThumbnailMode(int tab) const;
  HeadBarBtn* ThumbnailToggle() const;
  TextSearchBtn* SearchButton() const { return searchButton_; }

  // Ticks or clears everything the current tab lists.
  void SelectAll();
  // The path-tree item's node toggled (its box clicked).
  void TogglePathItem(QTreeWidgetItem* item);
  void ToggleThumbnails();
  // The search dialog, then its results on tab 1.
  void SearchFiles();
  // Shows a search's results on tab 1 (made the first time), titled by the
  // search's title text.
  void ShowSearchResults(std::vector<CFileNode*> files, const std::wstring& titleText);
  // 325 with the text, or 326 when that would exceed 30 characters.
  static QString SearchTabTitle(const std::wstring& titleText);
  // Enter or double-click on row (a list row, also for the thumbnails) of
  // the list or thumbnails id.
  void OpenItem(int id, int row);
  // Backspace in the list or thumbnails id.
  void GoUp(int id);
  // The context menu of a row; null for a folder or no row.
  std::unique_ptr<QMenu> ContextMenu(int id, int row);
  void RunContextCommand(int command, CFileNode* node);
  // Selects node's folder in the path tree and node's row on tab 0.
  void LocateInMainList(CFileNode* node);
  // Recover: the saving road, or 229 when nothing is ticked.
  void RecoverChecked();

  // What a saved scan keeps besides the tree: the source, the partitions.
  // The unreadable sectors and the partitions also mark the files and file
  // systems (SetUnreadable, SetFoundPartitions).
  void SetScanFacts(qm::ScanFacts facts);
  const qm::ScanFacts& ScanFacts() const { return facts_; }
  // "Save scan...": asks for a file, then SaveScanTo.
  void SaveScan();
  // Saves the tree with its ticks and the scan's facts (asking first when
  // path lies on the disk being recovered); says so either way.
  bool SaveScanTo(const QString& path);

protected:
  void AddHeadBarButtons(CHeadBar* headBar) override;
  void LayoutPage(int width, int height) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Whether the page shows any found file.
  bool ListHoldsItems() const;

private:
  struct BrowserTab {
    TabBrowserLayoutWnd* layout = nullptr;
    CDiskListCtrl* list = nullptr;
    ThumbThreadCache* thumbs = nullptr;
    std::unique_ptr<FileListModel> model;
    std::unique_ptr<FileThumbnailModel> thumbModel;
    std::unique_ptr<CWizardBtnGroup> buttons;
    bool thumbMode = false;
  };

  void CreateBrowser();
  void SetTabOrder();
  BrowserTab MakeTab(int index, QWidget* parent, WizardButton* next, WizardButton* back);
  void BuildPathTree();
  void BuildTypeTree();
  void OnPathSelected();
  void OnTypeSelected();
  // Replaces a tab's model by one over nodes.
  void SetTabFiles(int tab, std::vector<CFileNode*> nodes);
  int TabOfControl(int id) const;
  void OnTabChanged(int index);
  void ShowContextMenu(int id, int row);
  // After ticks: statistics, trees, lists and thumbnails.
  void RefreshChecks();
  // The search button sits just left of the head bar's button strip.
  void PlaceSearchButton();
  // Without the device: says that files cannot be read and returns false.
  bool DeviceHere();

  CFileSystemNode* root_;
  IStorageDev* device_;
  const DeviceRecord* partition_;
  qm::ScanFacts facts_;
  TextSearchBtn* searchButton_ = nullptr;
  CTabCtrlMini* tabs_ = nullptr;
  QSplitter* splitter_ = nullptr;
  TreeSplitWnd* treePanel_ = nullptr;
  CStateTreeCtrl* pathTree_ = nullptr;
  CStateTreeCtrl* typeTree_ = nullptr;
  CStateTreeCtrl* activeTree_ = nullptr;
  std::array<BrowserTab, 2> tab_;
  std::unique_ptr<SectorRanges> unreadable_;
  // Saved with "Save scan..." and no tick changed since.
  bool savedScanCurrent_ = false;
  bool tabOrderSet_ = false;
};
