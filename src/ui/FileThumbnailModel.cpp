/*
 * Adapts the file list's model for the thumbnail view: each thumbnail index is a row of the list
 * model. Names and sizes come from its name and size columns. Check toggles are written back
 * through the list, so both views share one check state.
 */
#include "ui/FileThumbnailModel.h"

#include "fs/FileNode.h"
#include "ui/FileListModel.h"
#include "ui/RowOverlay.h"

int FileThumbnailModel::GetCount() const { return list_->GetCount(); }

QString FileThumbnailModel::GetText(int index) const { return list_->GetText(index, FILE_COLUMN_NAME); }

int FileThumbnailModel::GetCheckState(int index) const { return list_->GetCheckState(index); }

uint64_t FileThumbnailModel::GetSize(int index) const { return list_->GetSize(index, FILE_COLUMN_SIZE); }

int FileThumbnailModel::GetIcon(int index) const { return list_->GetImage(index); }

int FileThumbnailModel::GetOverlay(int index) const {
  const CFileNode* node = list_->GetNode(index);
  // Rows without a node or record get -1, meaning no overlay.
  return node && node->GetRecord() ? RowOverlayIndex(node->GetRecord()->GetState()) : -1;
}

void FileThumbnailModel::ToggleCheck(int index, int state) { list_->SetCheckState(index, state); }

QColor FileThumbnailModel::GetTextColor(int index) const {
  const CFileNode* node = list_->GetNode(index);
  const uint16_t attributes = node && node->GetRecord() ? node->GetRecord()->GetAttributes() : 0;
  // Compressed or encrypted files keep the list's name colour; all other files are drawn in grey
  // 0x50.
  if (attributes & (ATTR_COMPRESSED | ATTR_ENCRYPTED)) return list_->GetTextColor(index, FILE_COLUMN_NAME);
  return {0x50, 0x50, 0x50};
}

CFileNode* FileThumbnailModel::GetNode(int index) const { return list_->GetNode(index); }
