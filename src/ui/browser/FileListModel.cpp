/*
 * Answers a list view's questions about each row of a fixed vector of found-file tree nodes: its
 * texts, size, file count, times, icon with state badge, check state, colour, italics, badges and
 * tooltip. Every getter maps the row through GetNode and answers empty, zero or false for a null
 * node or one without a record. Type names are cached per extension and folder totals per folder
 * node, in mutable maps that const getters fill on first use. Ticking goes through the file-system
 * root and then runs the changed callback.
 */
#include "ui/browser/FileListModel.h"

#include <QPainter>

#include "fs/FileNode.h"
#include "fs/FileTime.h"
#include "ui/browser/RowOverlay.h"
#include "ui/browser/ShellFileInfo.h"
#include "ui/browser/FileNotes.h"

namespace {

constexpr QSize kIconSize{16, 16};

QString NameOf(const CFileNode* node) { return QString::fromWCharArray(node->GetName()); }

// The folders from the file system down to node's own, "CARD/DCIM/100CANON";
// the tree's root above the file systems is not named.
QString LocationOf(const CFileNode* node) {
  QStringList parts;
  // Starts at the parent, so the node's own name is left out. Stops at the first ancestor with no
  // parent, so the top of the tree never appears. Each name is prepended to keep the order
  // top-down.
  for (const CFileNode* up = node->GetParent(); up && up->GetParent(); up = up->GetParent()) parts.prepend(NameOf(up));
  return parts.join(QLatin1Char('/'));
}

}  // namespace

FileListModel::FileListModel(std::vector<CFileNode*> nodes, CFileSystemNode* root, std::function<void()> changed)
    : nodes_(std::move(nodes)), root_(root), changed_(std::move(changed)) {}

CFileNode* FileListModel::GetNode(int row) const {
  // Every getter relies on this bounds check: a negative row, or one at or past GetCount, gives
  // null.
  return row >= 0 && row < GetCount() ? nodes_[static_cast<size_t>(row)] : nullptr;
}

int FileListModel::RowOf(const CFileNode* node) const {
  for (size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i] == node) return static_cast<int>(i);
  }
  return -1;
}

QString FileListModel::GetText(int row, int column) const {
  const CFileNode* node = GetNode(row);
  if (!node) return {};
  if (column == FILE_COLUMN_NAME) return NameOf(node);
  if (column == FILE_COLUMN_LOCATION) return LocationOf(node);
  if (column != FILE_COLUMN_TYPE) return {};
  const bool folder = IsFolder(row);
  const QString extension = FileExtension(NameOf(node)).toCaseFolded();
  // Folders and files get separate cache keys. A folder with extension "zip" is keyed "/zip" and a
  // file "zip", so each keeps its own shell type name.
  const QString key = (folder ? QStringLiteral("/") : QString()) + extension;
  auto found = typeTexts_.constFind(key);
  if (found != typeTexts_.constEnd()) return *found;
  // The shell is asked only on a cache miss, and its answer is stored even when it is empty.
  const QString text = ShellTypeName(extension, folder);
  typeTexts_.insert(key, text);
  return text;
}

FileListModel::FolderTotals FileListModel::Totals(const CFileNode* folder) const {
  // A folder's totals are summed once and then served from totals_ for as long as the model lives.
  auto found = totals_.find(folder);
  if (found != totals_.end()) return found->second;
  FolderTotals totals;
  // Depth first without recursion: found trees can be deep.
  std::vector<const CFileNode*> stack{folder};
  // A subfolder is pushed for a later pass and adds nothing itself. A file adds its record's size
  // and counts as one; a child without a record is passed over.
  while (!stack.empty()) {
    const CFileNode* node = stack.back();
    stack.pop_back();
    for (const CFileNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (child->IsFolder()) {
        stack.push_back(child);
      } else if (const IFileProperties* record = child->GetRecord()) {
        totals.bytes += record->GetSize();
        ++totals.files;
      }
    }
  }
  totals_.emplace(folder, totals);
  return totals;
}

uint64_t FileListModel::GetSize(int row, int) const {
  const CFileNode* node = GetNode(row);
  if (!node || !node->GetRecord()) return 0;
  // A folder reports the bytes of all files below it and a file its own size. A folder node
  // without a record reports 0 without walking its subtree.
  return node->IsFolder() ? Totals(node).bytes : node->GetRecord()->GetSize();
}

int FileListModel::GetCustomValue(int row, int) const {
  const CFileNode* node = GetNode(row);
  return node && node->IsFolder() ? Totals(node).files : 0;
}

int64_t FileListModel::GetTime(int row, int column) const {
  const CFileNode* node = GetNode(row);
  const IFileProperties* record = node ? node->GetRecord() : nullptr;
  if (!record) return 0;
  uint64_t time = 0;
  uint32_t field = 0;
  switch (column) {
    case FILE_COLUMN_MODIFIED: time = record->GetModificationTime(); field = VALID_MODIFICATION_TIME; break;
    case FILE_COLUMN_CREATED: time = record->GetCreationTime(); field = VALID_CREATION_TIME; break;
    case FILE_COLUMN_ACCESSED: time = record->GetAccessTime(); field = VALID_ACCESS_TIME; break;
    default: return 0;
  }
  // An unset time, or one whose valid-field bit is clear, gives 0 instead of a converted value.
  if (time == 0 || !(record->GetValidFields() & field)) return 0;
  return UnixFromFileTime(time);
}

bool FileListModel::IsFolder(int row) const {
  const CFileNode* node = GetNode(row);
  // Decided by the record's directory attribute, not by node->IsFolder(), so a node without a
  // record is never a folder here.
  return node && node->GetRecord() && (node->GetRecord()->GetAttributes() & ATTR_DIRECTORY);
}

QPixmap FileListModel::GetImagePixmap(int row) const {
  const CFileNode* node = GetNode(row);
  if (!node) return {};
  QPixmap icon = ShellFileIcon(NameOf(node), IsFolder(row)).pixmap(kIconSize);
  const int overlay = node->GetRecord() ? RowOverlayIndex(node->GetRecord()->GetState()) : -1;
  // The badge is painted into the icon itself. A null pixmap is left alone because QPainter cannot
  // paint on it.
  if (overlay >= 0 && !icon.isNull()) {
    QPainter painter(&icon);
    DrawRowOverlay(painter, QRect(QPoint(0, 0), kIconSize), overlay);
  }
  return icon;
}

int FileListModel::GetCheckState(int row) const {
  const CFileNode* node = GetNode(row);
  if (!node || !node->GetRecord()) return 0;
  // The list's convention: 1 for fully ticked, 2 for partly ticked, 0 for anything else.
  switch (node->GetRecord()->GetCheckState()) {
    case CHECK_PARTIAL: return 2;
    case CHECK_FULL: return 1;
    default: return 0;
  }
}

void FileListModel::SetCheckState(int row, int) {
  CFileNode* node = GetNode(row);
  if (!node || !root_) return;
  // Handed to the file-system root with the row's node. Nothing happens without a root, and the
  // callback runs only when one was given.
  root_->SetCheckState(node, false, 3);
  if (changed_) changed_();
}

QColor FileListModel::GetTextColor(int row, int) const {
  const CFileNode* node = GetNode(row);
  const uint16_t attributes = node && node->GetRecord() ? node->GetRecord()->GetAttributes() : 0;
  // Compressed is tested first, so a record that is both compressed and encrypted is drawn blue. A
  // default QColor keeps the list's own text colour.
  if (attributes & ATTR_COMPRESSED) return {0x00, 0x00, 0xFF};
  if (attributes & ATTR_ENCRYPTED) return {0x00, 0xA0, 0x00};
  return {};
}

QString FileListModel::GetToolTip(int row, int column) const {
  if (column != FILE_COLUMN_NAME) return {};
  return NotesToolTip(NotesOf(GetNode(row), unreadable_));
}

std::vector<CellBadge> FileListModel::GetBadges(int row, int column) const {
  if (column != FILE_COLUMN_NAME) return {};
  return NoteBadges(NotesOf(GetNode(row), unreadable_));
}

bool FileListModel::IsTextItalic(int row, int column) const {
  const CFileNode* node = GetNode(row);
  // Only the name cell is italic, and only for a record whose name was restored.
  return column == FILE_COLUMN_NAME && node && node->GetRecord() &&
         (node->GetRecord()->GetState() & STATE_NAME_RESTORED);
}

QString FormatFileCount(int count) { return count == 0 ? QString() : QString::number(count); }

int CompareFileCounts(int a, int b) { return a - b; }
