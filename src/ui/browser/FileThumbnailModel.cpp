/*
 * Serves a thumbnail grid from the same FileListModel as the list. Each grid cell is translated to
 * a list row through the view's current display order, so the grid follows the list's sorting.
 * Every getter goes through RowOfCell and then asks list_ about that row.
 */
#include "ui/browser/FileThumbnailModel.h"

#include "fs/FileNode.h"
#include "ui/widgets/DiskListCtrl.h"
#include "ui/browser/FileListModel.h"
#include "ui/browser/RowOverlay.h"

int FileThumbnailModel::RowOfCell(int cell) const {
  // With no view, a negative cell or a cell past the display order, the cell number is used as the
  // row unchanged.
  if (!view_ || cell < 0) return cell;
  const std::vector<int>& order = view_->DisplayOrder();
  return cell < static_cast<int>(order.size()) ? order[static_cast<size_t>(cell)] : cell;
}

int FileThumbnailModel::CellOfRow(int row) const {
  if (!view_ || row < 0) return row;
  // A row that the view has no position for keeps its own number.
  const int position = view_->DisplayPosition(row);
  return position >= 0 ? position : row;
}

int FileThumbnailModel::GetCount() const { return list_->GetCount(); }

QString FileThumbnailModel::GetText(int index) const { return list_->GetText(RowOfCell(index), FILE_COLUMN_NAME); }

int FileThumbnailModel::GetCheckState(int index) const { return list_->GetCheckState(RowOfCell(index)); }

uint64_t FileThumbnailModel::GetSize(int index) const { return list_->GetSize(RowOfCell(index), FILE_COLUMN_SIZE); }

int FileThumbnailModel::GetIcon(int index) const { return list_->GetImage(RowOfCell(index)); }

int FileThumbnailModel::GetOverlay(int index) const {
  // Uses the same badge choice as the list icon's overlay, but hands the grid an index to draw
  // itself.
  const CFileNode* node = GetNode(index);
  return node && node->GetRecord() ? RowOverlayIndex(node->GetRecord()->GetState()) : -1;
}

void FileThumbnailModel::ToggleCheck(int index, int state) { list_->SetCheckState(RowOfCell(index), state); }

QColor FileThumbnailModel::GetTextColor(int index) const {
  const int row = RowOfCell(index);
  const CFileNode* node = list_->GetNode(row);
  const uint16_t attributes = node && node->GetRecord() ? node->GetRecord()->GetAttributes() : 0;
  // Only compressed or encrypted names borrow the list's colour; every other name gets the
  // default.
  if (attributes & (ATTR_COMPRESSED | ATTR_ENCRYPTED)) return list_->GetTextColor(row, FILE_COLUMN_NAME);
  return {};
}

CFileNode* FileThumbnailModel::GetNode(int index) const { return list_->GetNode(RowOfCell(index)); }

bool FileThumbnailModel::IsTextItalic(int index) const {
  return list_->IsTextItalic(RowOfCell(index), FILE_COLUMN_NAME);
}

QString FileThumbnailModel::GetToolTip(int index) const {
  const int row = RowOfCell(index);
  const QString name = list_->GetText(row, FILE_COLUMN_NAME);
  const QString notes = list_->GetToolTip(row, FILE_COLUMN_NAME);
  // The file name comes first, and the notes follow on their own lines only when there are any.
  return notes.isEmpty() ? name : name + QLatin1Char('\n') + notes;
}
