// The source of every row and cell of a CDiskListCtrl. Rows are model
// indices 0 .. count - 1; columns are numbered in the order they were
// added to the control.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <vector>

// A short word drawn after a cell's text on a coloured ground ("damaged").
struct CellBadge {
  QString text;
  QColor colour;
};

class IListModel {
public:
  virtual ~IListModel() = default;

  virtual int GetCount() const = 0;
  virtual bool IsGroupRow(int row) const { return false; }
  // Only the first two columns are drawn.
  virtual bool IsShortRow(int row) const { return false; }
  virtual QString GetText(int row, int column) const { return {}; }
  virtual uint64_t GetSize(int row, int column) const { return 0; }
  virtual QString GetString(int row, int column) const { return {}; }
  virtual int GetRowFlags(int row) const { return 0; }
  virtual int GetCustomValue(int row, int column) const { return 0; }
  virtual int GetNumber(int row, int column) const { return -1; }
  // Seconds since 1970-01-01 UTC; 0 = none.
  virtual int64_t GetTime(int row, int column) const { return 0; }
  virtual void SetNumber(int row, int column, int value) {}
  virtual bool IsFolder(int row) const { return false; }
  // Index in the control's image strip; -1 = none.
  virtual int GetImage(int row) const { return -1; }
  // A row image of the model's own, drawn in place of GetImage when set.
  virtual QPixmap GetImagePixmap(int row) const { return {}; }
  // -1 no box, 0 clear, 1 ticked, 2 partly ticked.
  virtual int GetCheckState(int row) const { return -1; }
  virtual void SetCheckState(int row, int state) {}
  // A cell's own text colour; invalid for the list's text colour (from
  // its palette, so that dark themes hold).
  virtual QColor GetTextColor(int row, int column) const { return {}; }
  // A cell's own tooltip; empty for none (a cut cell then shows its text).
  virtual QString GetToolTip(int row, int column) const { return {}; }
  virtual std::vector<CellBadge> GetBadges(int row, int column) const { return {}; }
  virtual bool IsTextItalic(int row, int column) const { return false; }
};
