// The thumbnail cells of a browser list: cell i is the row the list view
// shows i-th, in its current sort order (row i of the model without a
// view). Neither the model nor the view is owned.
#pragma once

#include "ui/IDRThumbnailModel.h"

class CDiskListCtrl;
class FileListModel;

class FileThumbnailModel : public IDRThumbnailModel {
public:
  explicit FileThumbnailModel(FileListModel* list, const CDiskListCtrl* view = nullptr) : list_(list), view_(view) {}

  int GetCount() const override;
  QString GetText(int index) const override;
  int GetCheckState(int index) const override;
  uint64_t GetSize(int index) const override;
  int GetIcon(int index) const override;
  int GetOverlay(int index) const override;
  void ToggleCheck(int index, int state) override;
  QColor GetTextColor(int index) const override;
  CFileNode* GetNode(int index) const override;
  bool IsTextItalic(int index) const override;
  QString GetToolTip(int index) const override;

  FileListModel* List() const { return list_; }
  // The model row of a cell and the cell of a model row; -1 stays -1.
  int RowOfCell(int cell) const;
  int CellOfRow(int row) const;

private:
  FileListModel* list_;
  const CDiskListCtrl* view_;
};
