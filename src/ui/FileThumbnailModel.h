// The thumbnail cells of a browser list: cell i is row i of the list
// model, which it does not own.
#pragma once

#include "ui/IDRThumbnailModel.h"

class FileListModel;

class FileThumbnailModel : public IDRThumbnailModel {
public:
  explicit FileThumbnailModel(FileListModel* list) : list_(list) {}

  int GetCount() const override;
  QString GetText(int index) const override;
  int GetCheckState(int index) const override;
  uint64_t GetSize(int index) const override;
  int GetIcon(int index) const override;
  int GetOverlay(int index) const override;
  void ToggleCheck(int index, int state) override;
  QColor GetTextColor(int index) const override;
  CFileNode* GetNode(int index) const override;

  FileListModel* List() const { return list_; }

private:
  FileListModel* list_;
};
