// The rows of a file browser list: found-file tree nodes. Texts, sizes,
// counts and icons are made when a row is drawn; a folder's size and file
// count are summed from its subtree on first use.
#pragma once

#include <QHash>
#include <functional>
#include <unordered_map>
#include <vector>

#include "ui/widgets/IListModel.h"

class CFileNode;
class CFileSystemNode;
class SectorRanges;

// Columns of a browser list, in the order they are added.
enum FileListColumn {
  FILE_COLUMN_NAME = 0,
  FILE_COLUMN_SIZE = 1,
  FILE_COLUMN_TYPE = 2,
  FILE_COLUMN_MODIFIED = 3,
  FILE_COLUMN_COUNT = 4,
  FILE_COLUMN_CREATED = 5,
  FILE_COLUMN_ACCESSED = 6,
  // Search results only: the folder a file was found in.
  FILE_COLUMN_LOCATION = 7,
};

class FileListModel : public IListModel {
public:
  // root ticks nodes for the list; changed runs after every tick (repaint,
  // counts).
  FileListModel(std::vector<CFileNode*> nodes, CFileSystemNode* root, std::function<void()> changed);

  int GetCount() const override { return static_cast<int>(nodes_.size()); }
  QString GetText(int row, int column) const override;
  uint64_t GetSize(int row, int column) const override;
  int GetCustomValue(int row, int column) const override;
  int64_t GetTime(int row, int column) const override;
  bool IsFolder(int row) const override;
  QPixmap GetImagePixmap(int row) const override;
  int GetCheckState(int row) const override;
  // Toggles the row's node whatever state is given.
  void SetCheckState(int row, int state) override;
  QColor GetTextColor(int row, int column) const override;
  // The name of a file with something to tell (FileNotes): its badges, in
  // italics when restored, the notes as its tooltip.
  QString GetToolTip(int row, int column) const override;
  std::vector<CellBadge> GetBadges(int row, int column) const override;
  bool IsTextItalic(int row, int column) const override;

  // The sectors the scan could not read, for the damaged files' notes; not
  // owned, null for none.
  void SetUnreadable(const SectorRanges* unreadable) { unreadable_ = unreadable; }

  CFileNode* GetNode(int row) const;
  const std::vector<CFileNode*>& Nodes() const { return nodes_; }
  // The row of node; -1 when it is not listed.
  int RowOf(const CFileNode* node) const;

private:
  struct FolderTotals {
    uint64_t bytes = 0;
    int files = 0;
  };
  FolderTotals Totals(const CFileNode* folder) const;

  std::vector<CFileNode*> nodes_;
  CFileSystemNode* root_;
  const SectorRanges* unreadable_ = nullptr;
  std::function<void()> changed_;
  mutable QHash<QString, QString> typeTexts_;
  mutable std::unordered_map<const CFileNode*, FolderTotals> totals_;
};

// The "Files Count" column: "%d", nothing for 0.
QString FormatFileCount(int count);
int CompareFileCounts(int a, int b);
