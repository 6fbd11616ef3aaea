/*
 * Exposes CDiskListCtrl to assistive technology as a list of rows, each with one cell per shown
 * column. The factory creates DiskListAccessible for a CDiskListCtrl, and it stores itself in the
 * list's accessible_ pointer. Row and cell interfaces are made on first request, registered with
 * QAccessible and kept by id in maps keyed by model row and column; those ids are deleted when the
 * owner resets or is destroyed. Rows and cells hold a QPointer to the list and recheck the row
 * range on every call, so a stale one reports itself invalid. Child order follows the list's
 * display order.
 */
#include "ui/widgets/DiskListAccessible.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "ui/widgets/ColumnHeadCtrl.h"
#include "ui/widgets/DiskListCtrl.h"
#include "ui/widgets/IListModel.h"
#include "ui/widgets/ListColumn.h"

namespace {

// A cell's text on one line (a device's location goes under its name).
QString OneLine(QString text) {
  // Newlines become ", " so a two-line cell reads as one phrase; tabs become spaces.
  text.replace(QLatin1Char('\n'), QStringLiteral(", "));
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return text.trimmed();
}

QRect ToScreen(const CDiskListCtrl* list, const QRect& viewportRect) {
  // A null rectangle is returned as a default QRect without mapping.
  if (viewportRect.isNull()) return {};
  return QRect(list->viewport()->mapToGlobal(viewportRect.topLeft()), viewportRect.size());
}

bool RowInRange(const CDiskListCtrl* list, int row) {
  // Every accessible call passes through this check: a vanished list, a missing model or a row
  // past GetCount makes the interface invalid.
  return list && list->Model() && row >= 0 && row < list->Model()->GetCount();
}

// Columns a row shows, in the header's order.
std::vector<int> ShownColumns(const CDiskListCtrl* list, int row) {
  std::vector<int> columns;
  const bool shortRow = list->Model() && list->Model()->IsShortRow(row);
  for (int visual = 0; visual < list->Header()->count(); ++visual) {
    const int column = list->Header()->logicalIndex(visual);
    if (list->IsColumnHidden(column)) continue;
    // A short row exposes only its first two shown columns in header order.
    if (shortRow && columns.size() >= 2) break;
    columns.push_back(column);
  }
  return columns;
}

class CellAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  CellAccessible(CDiskListCtrl* list, int row, int column) : list_(list), row_(row), column_(column) {}

  bool isValid() const override { return RowInRange(list_, row_) && column_ < list_->ColumnCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    // A cell's parent is fetched through the list's own interface, so the cached row interface is
    // reused.
    auto* owner = static_cast<DiskListAccessible*>(QAccessible::queryAccessibleInterface(list_.data()));
    return owner ? owner->Row(row_) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    switch (t) {
      case QAccessible::Name:
        // The button cell reads the model's own text; other cells read the displayed text
        // flattened to one line.
        return IsButton() ? list_->Model()->GetText(row_, column_) : OneLine(list_->CellText(row_, column_));
      case QAccessible::Description: return list_->Column(column_).title;
      default: return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    return ToScreen(list_, IsButton() ? list_->ButtonRect(row_, column_) : list_->CellRect(row_, column_));
  }
  QAccessible::Role role() const override { return IsButton() ? QAccessible::Button : QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.invisible = rect().isNull() || !list_->isVisible();
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // Only the button cell exposes actions; every other cell returns nullptr.
    return type == QAccessible::ActionInterface && IsButton() ? static_cast<QAccessibleActionInterface*>(this)
                                                               : nullptr;
  }

  QStringList actionNames() const override { return IsButton() ? QStringList{pressAction()} : QStringList(); }
  void doAction(const QString& name) override {
    // Pressing the cell presses its row's button.
    if (IsButton() && name == pressAction()) list_->PressButton(row_);
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    return IsButton() && name == pressAction() ? QStringList{QStringLiteral("Space")} : QStringList();
  }

private:
  bool IsButton() const { return isValid() && list_->ButtonColumn(row_) == column_; }

  QPointer<CDiskListCtrl> list_;
  int row_;
  int column_;
};

class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  RowAccessible(CDiskListCtrl* list, int row) : list_(list), row_(row) {}
  ~RowAccessible() override {
    // The cell ids registered by child() belong to the row and are released with it.
    for (const auto& [column, id] : cells_) QAccessible::deleteAccessibleInterface(id);
  }

  bool isValid() const override { return RowInRange(list_, row_); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
  int childCount() const override { return isValid() ? static_cast<int>(ShownColumns(list_, row_).size()) : 0; }
  QAccessibleInterface* child(int index) const override {
    if (!isValid()) return nullptr;
    // The shown columns are recomputed on each call, so index i follows the current header order
    // and hidden columns.
    const std::vector<int> columns = ShownColumns(list_, row_);
    if (index < 0 || index >= static_cast<int>(columns.size())) return nullptr;
    const int column = columns[static_cast<size_t>(index)];
    auto found = cells_.find(column);
    // Cells are created on first request and then reused by column, so repeated queries return the
    // same interface.
    if (found == cells_.end()) {
      found = cells_.emplace(column, QAccessible::registerAccessibleInterface(new CellAccessible(list_, row_, column)))
                  .first;
    }
    return QAccessible::accessibleInterface(found->second);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // A linear search through child(), which may create cell interfaces for columns not asked for
    // yet.
    for (int i = 0; i < childCount(); ++i) {
      if (this->child(i) == child) return i;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i) {
      QAccessibleInterface* c = child(i);
      if (c && c->rect().contains(x, y)) return c;
    }
    return nullptr;
  }

  QString text(QAccessible::Text t) const override {
    if (!isValid() || list_->ColumnCount() == 0) return {};
    // The row's name is the text of column 0, whatever the header's visual order.
    if (t == QAccessible::Name) return OneLine(list_->CellText(row_, 0));
    if (t != QAccessible::Description) return {};
    // The other cells, each after its column's title.
    QStringList parts;
    for (int column : ShownColumns(list_, row_)) {
      const int kind = list_->Column(column).kind;
      // Column 0 is already the name, and button and options columns are skipped. For example, a
      // column titled Size holding 1.5 GB next to an empty column gives the description "Size: 1.5
      // GB".
      if (column == 0 || kind == LIST_COLUMN_BUTTON || kind == LIST_COLUMN_OPTIONS) continue;
      const QString value = OneLine(list_->CellText(row_, column));
      if (!value.isEmpty()) parts << list_->Column(column).title + QStringLiteral(": ") + value;
    }
    return parts.join(QStringLiteral("; "));
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return isValid() ? ToScreen(list_, list_->RowRect(row_)) : QRect(); }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.selectable = true;
    s.focusable = true;
    s.selected = list_->SelectedRow() == row_;
    // Focus is reported only for the selected row, and only while the list itself has focus.
    s.focused = s.selected && list_->hasFocus();
    const QRect shown = list_->RowRect(row_);
    s.invisible = !list_->isVisible();
    // Offscreen when the row lies wholly above or below the viewport, in viewport coordinates.
    s.offscreen = shown.bottom() < 0 || shown.top() > list_->viewport()->height();
    if (list_->HasCheckBox(row_)) {
      s.checkable = true;
      const int tick = list_->Model()->GetCheckState(row_);
      // Check state 1 reads as checked and 2 as mixed; any other value reads as unchecked.
      s.checked = tick == 1;
      s.checkStateMixed = tick == 2;
    }
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QStringList actionNames() const override {
    // Set-focus is always offered; toggle and press are offered only when the row has a check box
    // or a button column.
    QStringList names{setFocusAction()};
    if (isValid() && list_->HasCheckBox(row_)) names << toggleAction();
    if (isValid() && list_->ButtonColumn(row_) >= 0) names << pressAction();
    return names;
  }
  void doAction(const QString& name) override {
    if (!isValid()) return;
    if (name == setFocusAction()) {
      // Selecting the row before focusing the list makes the state above report this row as
      // focused.
      list_->SelectRow(row_);
      list_->setFocus();
    } else if (name == toggleAction() && list_->HasCheckBox(row_)) {
      list_->ToggleCheckBox(row_);
    } else if (name == pressAction() && list_->ButtonColumn(row_) >= 0) {
      list_->PressButton(row_);
    }
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == toggleAction() || name == pressAction()) return {QStringLiteral("Space")};
    return {};
  }

private:
  QPointer<CDiskListCtrl> list_;
  int row_;
  mutable std::map<int, QAccessible::Id> cells_;
};

}  // namespace

DiskListAccessible::DiskListAccessible(CDiskListCtrl* list) : QAccessibleWidget(list, QAccessible::List) {
  // The list keeps a back pointer to this interface; the destructor clears it.
  list->accessible_ = this;
}

DiskListAccessible::~DiskListAccessible() {
  // The list may already be gone, so the back pointer is cleared only through a live object.
  if (CDiskListCtrl* list = List()) list->accessible_ = nullptr;
  ResetRows();
}

CDiskListCtrl* DiskListAccessible::List() const { return static_cast<CDiskListCtrl*>(object()); }

int DiskListAccessible::childCount() const {
  const CDiskListCtrl* list = List();
  // The children are the rows in display order, not model order.
  return list ? static_cast<int>(list->DisplayOrder().size()) : 0;
}

QAccessibleInterface* DiskListAccessible::child(int index) const {
  const CDiskListCtrl* list = List();
  if (!list || index < 0 || index >= static_cast<int>(list->DisplayOrder().size())) return nullptr;
  // The index is a display position, and it is mapped to a model row before the row interface is
  // fetched.
  return Row(list->DisplayOrder()[static_cast<size_t>(index)]);
}

QAccessibleInterface* DiskListAccessible::Row(int row) const {
  CDiskListCtrl* list = List();
  if (!RowInRange(list, row)) return nullptr;
  auto found = rows_.find(row);
  if (found == rows_.end()) {
    // Row interfaces are cached by model row, and the registered id keeps them until ResetRows.
    found = rows_.emplace(row, QAccessible::registerAccessibleInterface(new RowAccessible(list, row))).first;
  }
  return QAccessible::accessibleInterface(found->second);
}

int DiskListAccessible::indexOfChild(const QAccessibleInterface* child) const {
  for (const auto& [row, id] : rows_) {
    // The match is made by cached interface, but the index returned is the row's display position,
    // so it agrees with child().
    if (QAccessible::accessibleInterface(id) == child) return List() ? List()->DisplayPosition(row) : -1;
  }
  return -1;
}

QAccessibleInterface* DiskListAccessible::childAt(int x, int y) const {
  const CDiskListCtrl* list = List();
  if (!list) return nullptr;
  // Screen coordinates are mapped into the viewport, where RowRect is measured.
  const QPoint local = list->viewport()->mapFromGlobal(QPoint(x, y));
  for (int row : list->DisplayOrder()) {
    if (list->RowRect(row).contains(local)) return Row(row);
  }
  return nullptr;
}

QString DiskListAccessible::text(QAccessible::Text t) const {
  const CDiskListCtrl* list = List();
  // An empty list reads what it shows ("No item to display").
  if (t == QAccessible::Description && list && list->DisplayOrder().empty()) return list->EmptyText();
  return QAccessibleWidget::text(t);
}

void DiskListAccessible::ResetRows() {
  // Swapping the map out first leaves rows_ empty before any interface is deleted, so lookups made
  // during deletion find no stale ids.
  std::map<int, QAccessible::Id> rows;
  rows.swap(rows_);
  for (const auto& [row, id] : rows) QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* DiskListAccessibleFactory(const QString&, QObject* object) {
  auto* list = qobject_cast<CDiskListCtrl*>(object);
  // Any other object gets nullptr, which leaves it to other accessibility factories.
  return list ? new DiskListAccessible(list) : nullptr;
}
