// The source of the thumbnail view's cells.
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

class CFileNode;

class IDRThumbnailModel {
public:
  virtual int GetCount() const = 0;
  virtual QString GetText(int index) const = 0;
  // 0 clear, 1 ticked, 2 partly ticked.
  virtual int GetCheckState(int index) const = 0;
  virtual uint64_t GetSize(int index) const = 0;
  virtual int GetIcon(int index) const = 0;
  // Badge index or -1.
  virtual int GetOverlay(int index) const = 0;
  virtual void ToggleCheck(int index, int state) = 0;
  virtual QColor GetTextColor(int index) const = 0;
  virtual CFileNode* GetNode(int index) const = 0;
  // A restored name is shown in italics; the cell's tooltip (empty: the
  // caption when it is cut).
  virtual bool IsTextItalic(int index) const { return false; }
  virtual QString GetToolTip(int index) const { return {}; }
  virtual ~IDRThumbnailModel() = default;
};
