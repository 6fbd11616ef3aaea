/*
 * Draws a sortable, scrolling list by hand over an IListModel, with a column header above the
 * viewport that supplies each column's position, width, order and visibility. Resort builds order_
 * (display position to model row) and positions_ (its inverse), and row geometry goes through
 * DisplayPosition, so Resort must run whenever the model, the sort column or the folders-first
 * setting changes, before scroll ranges or painting use order_. Mouse and key events go through
 * HitTest to select rows, tick boxes, flip option bits in the model or press a row's button, and
 * report by signals carrying id_. Hover and pressed state are kept as Hit values, compared to
 * decide what to repaint and whether a button release counts. Assistive tools hear of selection,
 * focus, ticks and model changes by display position, matching the accessible interface's
 * children.
 */
#include "ui/widgets/DiskListCtrl.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "app/TextIds.h"
#include "ui/widgets/ColumnHeadCtrl.h"
#include "ui/widgets/DiskListAccessible.h"
#include "ui/widgets/IListModel.h"
#include "ui/widgets/LayoutMemory.h"
#include "ui/widgets/ListRowOrder.h"
#include "ui/widgets/SizeText.h"
#include "ui/widgets/UiArt.h"
#include "ui/widgets/UiStyle.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/CellLines.h"
#include "ui/widgets/ColumnWidths.h"
#include "ui/widgets/TimeText.h"

namespace {

// Images for a button cell, idle and hot (hovered or held down), drawn by PaintButton.
constexpr int kImageButton = 176;
constexpr int kImageButtonHover = 177;
// Gap from a cell's left edge to its text; also where the first option label starts.
constexpr int kTextIndent = 6;
constexpr int kCheckBoxLeft = 3;
// Pixels moved by one horizontal scroll step and by each Left or Right key.
constexpr int kSideScroll = 10;
// An option box sits this far after its label, and the next label starts twice this far after the
// box.
constexpr int kOptionGap = 4;

constexpr int kTextRight = 3;
// A cell shows at most two lines of text, fewer when the row height holds fewer (see
// CellLineCapacity).
constexpr int kMaxCellLines = 2;
// Padding on each side of a badge's text inside its pill; the gap goes before every badge.
constexpr int kBadgePad = 4;
constexpr int kBadgeGap = 5;


QFont CellFont() { return TahomaFont(13); }

// Tells assistive tools about a row (by its display position), when any
// listens.
void NotifyRow(CDiskListCtrl* list, int position, QAccessible::Event type) {
  // Events carry the display position as the child index, so a row with no position (-1) is not
  // reported.
  if (!QAccessible::isActive() || position < 0) return;
  QAccessibleEvent event(list, type);
  event.setChild(position);
  QAccessible::updateAccessibility(&event);
}
QFont BadgeFont() { return TahomaFont(10, QFont::DemiBold); }

}  // namespace

CDiskListCtrl::CDiskListCtrl(QWidget* parent, IListModel* model, const QString& imageStrip, int id)
    : QAbstractScrollArea(parent), id_(id), model_(model), header_(new CColumnHeadCtrl(this)) {
  // The factory is installed on the first construction only: a function-local static's initialiser
  // runs once, and the comma expression gives it a value to hold.
  static const bool factoryInstalled = (QAccessible::installFactory(DiskListAccessibleFactory), true);
  (void)factoryInstalled;
  // With no strip images_ stays empty, and ImageReserve's bounds check then ignores the model's
  // image indexes.
  if (!imageStrip.isEmpty()) images_ = UiImageStrip(imageStrip);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  // The frame starts in its unfocused colour; focusInEvent switches it.
  ShowFocusFrame(false);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(true);
  // The top margin leaves room for the header, which PlaceHeader sets just above the viewport.
  setViewportMargins(0, CColumnHeadCtrl::kHeight, 0, 0);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  connect(header_, &QHeaderView::sectionClicked, this, &CDiskListCtrl::SortByColumn);
  auto relayout = [this] {
    UpdateScrollRanges();
    viewport()->update();
  };
  // Resizing or moving a section changes the content width, so scroll ranges, header placement and
  // painting all follow.
  connect(header_, &QHeaderView::sectionResized, this, relayout);
  connect(header_, &QHeaderView::sectionMoved, this, relayout);
  // Builds order_ from the model so the first paint and scroll ranges have rows to work on.
  Resort();
}

// Columns are header sections in the order added, so the returned index serves as both the
// columns_ index and the header's logical index.
int CDiskListCtrl::AddColumn(const QString& title, int kind, int width) {
  ListColumn column;
  column.title = title;
  column.kind = kind;
  column.width = FittedWidth(kind, title, width);
  columns_.push_back(column);
  header_->AddColumn(title, column.width);
  UpdateScrollRanges();
  return ColumnCount() - 1;
}

// The result is at least kMinWidth and the title's width; when WidestCellText gives nothing for
// the kind, the caller's width stands. Example: width 40 with a title needing 60 gives 60.
int CDiskListCtrl::FittedWidth(int kind, const QString& title, int width) const {
  // Sizes and times take what their widest text needs in the font at hand;
  // every title shows in full.
  const QString widest = WidestCellText(kind, CellFont());
  const int cells = widest.isEmpty() ? width : CellWidthFor(CellFont(), widest);
  return std::max({cells, HeaderWidthFor(header_->font(), title), ListColumn::kMinWidth});
}

void CDiskListCtrl::SetColumnFormat(int column, std::function<QString(int)> format,
                                    std::function<int(int, int)> compare) {
  // at() throws on a bad index instead of writing past columns_; CellText uses format for custom
  // columns.
  ListColumn& c = columns_.at(static_cast<size_t>(column));
  c.format = std::move(format);
  c.compare = std::move(compare);
}

void CDiskListCtrl::SetColumnHidden(int column, bool hidden) {
  // Column 0 holds the check box, image and row name, so it cannot be hidden.
  if (column <= 0 || column >= ColumnCount()) return;
  header_->setSectionHidden(column, hidden);
}

void CDiskListCtrl::SetStretchColumn(int column) {
  if (column < 0 || column >= ColumnCount()) return;
  header_->setSectionResizeMode(column, QHeaderView::Stretch);
  UpdateScrollRanges();
}

// Restores a saved header layout, if there is one, and then saves it again on every resize or
// move; each call adds another pair of connections.
void CDiskListCtrl::RememberColumns(const QString& key) {
  const QByteArray state = RecalledLayout(key);
  if (!state.isEmpty()) header_->restoreState(state);
  auto keep = [this, key] { KeepLayout(key, header_->saveState()); };
  connect(header_, &QHeaderView::sectionResized, this, keep);
  connect(header_, &QHeaderView::sectionMoved, this, keep);
}

bool CDiskListCtrl::IsColumnHidden(int column) const { return header_->isSectionHidden(column); }

void CDiskListCtrl::SetModel(IListModel* model) {
  // Accessible rows are keyed by model row, so they go before the model does.
  if (accessible_) accessible_->ResetRows();
  model_ = model;
  // Selection, hover and press refer to the old model's row numbers, so they are cleared.
  selected_ = -1;
  hover_ = {};
  pressed_ = {};
  Resort();
  UpdateScrollRanges();
  viewport()->update();
  // ObjectReorder tells assistive tools that all children may have changed.
  if (QAccessible::isActive()) {
    QAccessibleEvent event(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
  }
}

void CDiskListCtrl::SetRowHeight(int height) {
  // Kept at one or more because HitTest and paintEvent divide by it.
  rowHeight_ = std::max(1, height);
  UpdateScrollRanges();
  viewport()->update();
}

void CDiskListCtrl::SetImageReserve(int pixels) {
  // Zero means no fixed reserve: ImageReserve then takes each image's own width.
  imageReserve_ = std::max(0, pixels);
  viewport()->update();
}

void CDiskListCtrl::SetEmptyPicture(const QPixmap& picture) {
  emptyPicture_ = picture;
  viewport()->update();
}

void CDiskListCtrl::SetEmptyText(const QString& text) {
  emptyText_ = text;
  viewport()->update();
}

QString CDiskListCtrl::EmptyText() const {
  return emptyText_.isEmpty() ? UiText(qm::text::kNoItemToDisplay) : emptyText_;
}

void CDiskListCtrl::SetCheckBoxes(bool on) {
  checkBoxes_ = on;
  // The box images are loaded once, the first time boxes are turned on.
  if (on && checkImages_.empty()) checkImages_ = UiImageStrip(QStringLiteral("LISTCTRLCHKBOX"));
  viewport()->update();
}

void CDiskListCtrl::SetFoldersFirst(bool on) {
  foldersFirst_ = on;
  Resort();
  viewport()->update();
  // Emitted even when the setting did not change.
  emit orderChanged(id_);
}

void CDiskListCtrl::SelectRow(int row) {
  // Selecting the current row again does nothing, so no repeated signal or accessibility event;
  // row is a model row.
  if (row == selected_ || !model_ || row < 0 || row >= model_->GetCount()) return;
  selected_ = row;
  ScrollIntoView(row);
  viewport()->update();
  // Assistive tools know rows by display position, not model row.
  NotifyRow(this, DisplayPosition(row), QAccessible::Selection);
  if (hasFocus()) NotifyRow(this, DisplayPosition(row), QAccessible::Focus);
  emit selectionChanged(id_, row);
}

void CDiskListCtrl::SortByColumn(int column) {
  // A bad column or a button column does not sort; the current arrow is shown again so the header
  // keeps showing the sort in force.
  if (column < 0 || column >= ColumnCount() || columns_[column].kind == LIST_COLUMN_BUTTON) {
    header_->ShowSortArrow(sortColumn_, ascending_);
    return;
  }
  // Clicking the sort column again flips the direction; a new column starts ascending. Example:
  // two clicks on column 2 give ascending, then descending.
  ascending_ = column == sortColumn_ ? !ascending_ : true;
  sortColumn_ = column;
  header_->ShowSortArrow(sortColumn_, ascending_);
  Resort();
  viewport()->update();
  emit orderChanged(id_);
}

int CDiskListCtrl::DisplayPosition(int row) const {
  // -1 for any row outside the order, including a selected_ of -1.
  return row >= 0 && row < static_cast<int>(positions_.size()) ? positions_[row] : -1;
}

// order_[i] is the model row at display position i and positions_ its inverse. Example: order_
// {2,0,1} gives positions_ {1,2,0}. order_ must hold each row 0..n-1 exactly once, as positions_
// is indexed by its entries.
void CDiskListCtrl::Resort() {
  if (!model_) {
    order_.clear();
    positions_.clear();
    return;
  }
  const ListColumn* column = sortColumn_ >= 0 ? &columns_[sortColumn_] : nullptr;
  order_ = SortedRowOrder(*model_, column, sortColumn_, ascending_, foldersFirst_);
  positions_.assign(order_.size(), -1);
  for (size_t i = 0; i < order_.size(); ++i) positions_[order_[i]] = static_cast<int>(i);
}

void CDiskListCtrl::UpdateScrollRanges() {
  const QSize area = viewport()->size();
  const int rows = static_cast<int>(order_.size());
  // The maximum is content height less view height. Example: 10 rows of 20 in a 150-high view give
  // 0..50.
  verticalScrollBar()->setRange(0, std::max(0, rows * rowHeight_ - area.height()));
  verticalScrollBar()->setPageStep(area.height());
  verticalScrollBar()->setSingleStep(rowHeight_);
  // The horizontal range comes from the header's total section length.
  horizontalScrollBar()->setRange(0, std::max(0, header_->length() - area.width()));
  horizontalScrollBar()->setPageStep(area.width());
  horizontalScrollBar()->setSingleStep(kSideScroll);
  PlaceHeader();
}

void CDiskListCtrl::PlaceHeader() {
  const QRect area = viewport()->geometry();
  // The header fills the top margin, lined up with the viewport's left edge and width.
  header_->setGeometry(area.left(), area.top() - CColumnHeadCtrl::kHeight, area.width(), CColumnHeadCtrl::kHeight);
  // The header scrolls sideways with the rows.
  header_->setOffset(horizontalScrollBar()->value());
}

// Scrolls as little as needed. Example: row height 20, position 10 (top 200), view height 150,
// value 0: 200+20 exceeds 150, so the value becomes 70.
void CDiskListCtrl::ScrollIntoView(int row) {
  const int position = DisplayPosition(row);
  if (position < 0) return;
  const int top = position * rowHeight_;
  QScrollBar* bar = verticalScrollBar();
  if (top < bar->value()) {
    bar->setValue(top);
  } else if (top + rowHeight_ > bar->value() + viewport()->height()) {
    bar->setValue(top + rowHeight_ - viewport()->height());
  }
}

// Top of a display position in viewport coordinates, after vertical scrolling.
int CDiskListCtrl::RowTop(int position) const { return position * rowHeight_ - verticalScrollBar()->value(); }

QRect CDiskListCtrl::RowRect(int row) const {
  const int position = DisplayPosition(row);
  if (position < 0) return {};
  // The row is at least as wide as all sections, so it spans columns scrolled out of view.
  return {0, RowTop(position), std::max(viewport()->width(), header_->length()), rowHeight_};
}

QRect CDiskListCtrl::CellRect(int row, int column) const {
  const QRect rowRect = RowRect(row);
  if (rowRect.isNull() || column < 0 || column >= ColumnCount() || header_->isSectionHidden(column)) return {};
  // sectionViewportPosition already allows for the header's offset, so this is in viewport
  // coordinates; hidden columns give a null rect.
  return {header_->sectionViewportPosition(column), rowRect.top(), header_->sectionSize(column), rowHeight_};
}

QRect CDiskListCtrl::ButtonRect(int row, int column) const {
  const QRect cell = CellRect(row, column);
  if (cell.isNull() || columns_[column].kind != LIST_COLUMN_BUTTON) return {};
  // The button has a fixed size, centred in its cell.
  return {cell.left() + (cell.width() - kButtonWidth) / 2, cell.top() + (cell.height() - kButtonHeight) / 2,
          kButtonWidth, kButtonHeight};
}

bool CDiskListCtrl::HasCheckBox(int row) const {
  // A negative check state means the row has no box; group rows never have one.
  return checkBoxes_ && model_ && !model_->IsGroupRow(row) && model_->GetCheckState(row) >= 0;
}

// Group rows are drawn as captions only while boxes are shown.
bool CDiskListCtrl::IsCaptionRow(int row) const { return checkBoxes_ && model_ && model_->IsGroupRow(row); }

QRect CDiskListCtrl::CheckBoxRect(int row) const {
  if (!HasCheckBox(row)) return {};
  const QRect cell = CellRect(row, 0);
  if (cell.isNull()) return {};
  return {cell.left() + kCheckBoxLeft, cell.top() + (cell.height() - kCheckBoxSize) / 2, kCheckBoxSize,
          kCheckBoxSize};
}

// The cell text is split on tabs, with a box after every part but the last; box i stands for bit i
// of the cell's number. Example: "A\tB\tC" gives two boxes, after A and after B.
std::vector<QRect> CDiskListCtrl::OptionBoxRects(int row, int column) const {
  std::vector<QRect> boxes;
  const QRect cell = CellRect(row, column);
  if (cell.isNull() || columns_[column].kind != LIST_COLUMN_OPTIONS) return boxes;
  const QFontMetrics metrics(CellFont());
  const QStringList parts = model_->GetText(row, column).split(QLatin1Char('\t'));
  int x = cell.left() + kTextIndent;
  for (int i = 0; i + 1 < parts.size(); ++i) {
    x += metrics.horizontalAdvance(parts[i]) + kOptionGap;
    boxes.emplace_back(x, cell.top() + (cell.height() - kCheckBoxSize) / 2, kCheckBoxSize, kCheckBoxSize);
    x += kCheckBoxSize + 2 * kOptionGap;
  }
  return boxes;
}

// pos is in viewport coordinates. Parts are tried in order: check box, button (not on short rows),
// then option boxes; hit.column is -1 where x is past every section.
CDiskListCtrl::Hit CDiskListCtrl::HitTest(const QPoint& pos) const {
  Hit hit;
  if (!model_ || pos.y() < 0) return hit;
  // Adds the scroll offset before dividing. Example: y 30, scroll 45, row height 20 gives position
  // 3.
  const int position = (pos.y() + verticalScrollBar()->value()) / rowHeight_;
  if (position < 0 || position >= static_cast<int>(order_.size())) return hit;
  hit.row = order_[position];
  hit.part = kRow;
  hit.column = header_->logicalIndexAt(pos.x());
  if (CheckBoxRect(hit.row).contains(pos)) {
    hit.part = kCheckBox;
  } else if (hit.column >= 0 && ButtonRect(hit.row, hit.column).contains(pos) && !model_->IsShortRow(hit.row)) {
    hit.part = kButton;
  } else if (hit.column >= 0) {
    const std::vector<QRect> boxes = OptionBoxRects(hit.row, hit.column);
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].contains(pos)) {
        hit.part = kOption;
        hit.option = static_cast<int>(i);
      }
    }
  }
  return hit;
}

// Option columns and unknown kinds fall to the default and give empty text.
QString CDiskListCtrl::CellText(int row, int column) const {
  const ListColumn& c = columns_[column];
  switch (c.kind) {
    case LIST_COLUMN_TEXT:
    case LIST_COLUMN_BUTTON: return model_->GetText(row, column);
    case LIST_COLUMN_SIZE: return SizeText(model_->GetSize(row, column));
    case LIST_COLUMN_STRING: return model_->GetString(row, column);
    case LIST_COLUMN_CUSTOM: {
      const int value = model_->GetCustomValue(row, column);
      return c.format ? c.format(value) : QString::number(value);
    }
    case LIST_COLUMN_NUMBER: return QString::number(model_->GetNumber(row, column));
    case LIST_COLUMN_TIME: return ListTimeText(model_->GetTime(row, column));
    default: return {};
  }
}

void CDiskListCtrl::ToggleCheckBox(int row) {
  if (!HasCheckBox(row)) return;
  // A state of 0 becomes 1, and any other state, ticked or mixed, becomes 0.
  model_->SetCheckState(row, model_->GetCheckState(row) == 0 ? 1 : 0);
  viewport()->update();
  if (QAccessible::isActive()) {
    QAccessible::State changed;
    // Both flags are marked changed, since the old state may have been mixed.
    changed.checked = true;
    changed.checkStateMixed = true;
    QAccessibleStateChangeEvent event(this, changed);
    event.setChild(DisplayPosition(row));
    QAccessible::updateAccessibility(&event);
  }
}

void CDiskListCtrl::PressButton(int row) {
  // Emits only for rows that have a visible button column (see ButtonColumn).
  if (ButtonColumn(row) >= 0) emit rowAction(id_, row);
}

void CDiskListCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  if (!model_ || order_.empty()) {
    PaintEmpty(painter);
    return;
  }
  // Only visible positions are painted. Example: scroll 45, view height 100, row height 20 gives
  // positions 2 to 7.
  const int first = verticalScrollBar()->value() / rowHeight_;
  const int last = (verticalScrollBar()->value() + viewport()->height()) / rowHeight_;
  for (int position = first; position <= last && position < static_cast<int>(order_.size()); ++position) {
    PaintRow(painter, position);
  }
}

void CDiskListCtrl::PaintEmpty(QPainter& painter) {
  const QRect area = viewport()->rect();
  const QPoint centre = area.center();
  // The picture sits at a fixed offset from the centre; the text is centred across the whole area.
  if (!emptyPicture_.isNull()) painter.drawPixmap(centre.x() - 10, centre.y() - 55, emptyPicture_);
  painter.setPen(palette().color(QPalette::Text));
  painter.setFont(TahomaFont(13));
  painter.drawText(area.adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextWordWrap, EmptyText());
}

void CDiskListCtrl::PaintRow(QPainter& painter, int position) {
  const int row = order_[position];
  const QRect rowRect(0, RowTop(position), viewport()->width(), rowHeight_);
  // Caption rows skip the normal cells and lines.
  if (IsCaptionRow(row)) {
    PaintCaptionRow(painter, row, rowRect);
    return;
  }
  if (row == selected_) {
    painter.fillRect(rowRect, uicolor::Selection(palette()));
  } else if (row == hover_.row) {
    painter.fillRect(rowRect, uicolor::Hover(palette()));
  }
  painter.setPen(uicolor::Line(palette()));
  painter.drawLine(rowRect.bottomLeft(), rowRect.bottomRight());
  if (row == selected_ && hasFocus()) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    painter.drawRect(rowRect.adjusted(1, 1, -2, -2));
  }

  const bool shortRow = model_->IsShortRow(row);
  for (int visual = 0; visual < header_->count(); ++visual) {
    const int column = header_->logicalIndex(visual);
    if (header_->isSectionHidden(column)) continue;
    // Hidden sections are skipped before this test, yet visual still counts them, so a short row
    // shows only cells at visual places 0 and 1.
    if (shortRow && visual >= 2) break;
    const QRect cell = CellRect(row, column);
    // Cells wholly outside the view are not drawn.
    if (cell.right() < 0 || cell.left() > viewport()->width()) continue;
    painter.save();
    painter.setClipRect(cell);
    // The check box and image go into logical column 0 wherever it has been moved.
    PaintCell(painter, row, column, cell, column == 0);
    painter.restore();
  }
}

void CDiskListCtrl::PaintCaptionRow(QPainter& painter, int row, const QRect& rowRect) {
  if (row == selected_) {
    painter.fillRect(rowRect, uicolor::Selection(palette()));
    painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
    painter.drawRect(rowRect.adjusted(0, 0, -1, -1));
  }
  // A caption ignores columns: a small down-pointing triangle and the column-0 text in bold,
  // shifted only by horizontal scrolling.
  const int left = -horizontalScrollBar()->value() + 6;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF c(left + 5, rowRect.center().y() + 0.5);
  QPainterPath arrow;
  arrow.moveTo(c + QPointF(-4, -2));
  arrow.lineTo(c + QPointF(4, -2));
  arrow.lineTo(c + QPointF(0, 3));
  arrow.closeSubpath();
  painter.fillPath(arrow, uicolor::Faint(palette()));
  painter.restore();
  painter.setPen(palette().color(QPalette::Text));
  painter.setFont(TahomaFont(13, QFont::Bold));
  const QRect text(left + 16, rowRect.top(), rowRect.width(), rowRect.height());
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, model_->GetText(row, 0));
  painter.setPen(uicolor::Line(palette()));
  painter.drawLine(rowRect.bottomLeft(), rowRect.bottomRight());
}

void CDiskListCtrl::PaintCell(QPainter& painter, int row, int column, const QRect& cell, bool first) {
  const int kind = columns_[column].kind;
  if (kind == LIST_COLUMN_BUTTON) {
    PaintButton(painter, row, column);
    return;
  }
  if (kind == LIST_COLUMN_OPTIONS) {
    PaintOptions(painter, row, column, cell);
    return;
  }
  if (first) {
    if (HasCheckBox(row)) {
      const bool hot = hover_.row == row && hover_.part == kCheckBox;
      PaintCheckBox(painter, CheckBoxRect(row), model_->GetCheckState(row), hot);
    }
    QPixmap pixmap;
    const int reserve = ImageReserve(row, &pixmap);
    if (!pixmap.isNull()) {
      // The image is centred, both ways, in the space ImageReserve set aside beside the box.
      const QSize size = pixmap.deviceIndependentSize().toSize();
      const int x = ImageLeft(row);
      painter.drawPixmap(QRect(QPoint(x + (reserve - size.width()) / 2, cell.top() + (cell.height() - size.height()) / 2),
                               size),
                         pixmap);
    }
  }
  const QRect textRect = TextRect(row, column);
  const QFont font = CellFontOf(row, column);
  const std::vector<CellBadge> badges = model_->GetBadges(row, column);
  // Badges take their width from the text's, so the text wraps or cuts before them.
  const int width = std::max(0, textRect.width() - BadgesWidth(badges));
  const CellLines laid = LayOutCellLines(font, CellText(row, column), width, CellLineCapacity());
  painter.setFont(font);
  const int spacing = QFontMetrics(font).lineSpacing();
  // The block of lines is centred in the cell. Example: height 40, spacing 16, two lines gives a
  // first top 4 below the cell top.
  const int firstTop = textRect.top() + (textRect.height() - spacing * static_cast<int>(laid.lines.size())) / 2;
  int top = firstTop;
  for (qsizetype i = 0; i < laid.lines.size(); ++i, top += spacing) {
    // Lines after a cell's first line of its own (a device's location
    // under its name) are fainter.
    painter.setPen(laid.paragraphs[static_cast<size_t>(i)] == 0 ? TextColourOf(row, column) : uicolor::Faint(palette()));
    painter.drawText(QRect(textRect.left(), top, width, spacing), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     laid.lines[i]);
  }
  if (badges.empty()) return;
  // The badges follow the first line's text.
  const int used = laid.lines.isEmpty() ? 0 : std::min(width, TextWidth(font, laid.lines.front()));
  PaintBadges(painter, badges, QPoint(textRect.left() + used, firstTop + spacing / 2));
}

// The model's colour when valid, else the palette's text colour.
QColor CDiskListCtrl::TextColourOf(int row, int column) const {
  const QColor own = model_->GetTextColor(row, column);
  return own.isValid() ? own : palette().color(QPalette::Text);
}

// Each badge adds its gap plus its pill width, matching what PaintBadges draws.
int CDiskListCtrl::BadgesWidth(const std::vector<CellBadge>& badges) const {
  int width = 0;
  for (const CellBadge& b : badges) width += kBadgeGap + TextWidth(BadgeFont(), b.text) + 2 * kBadgePad;
  return width;
}

// leftMiddle is the left end of the first line at its vertical centre; the pills go rightward from
// it.
void CDiskListCtrl::PaintBadges(QPainter& painter, const std::vector<CellBadge>& badges, QPoint leftMiddle) {
  const QFont font = BadgeFont();
  const int height = QFontMetrics(font).height() + 2;
  int x = leftMiddle.x();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(font);
  for (const CellBadge& b : badges) {
    x += kBadgeGap;
    const QRect pill(x, leftMiddle.y() - height / 2, TextWidth(font, b.text) + 2 * kBadgePad, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(b.colour);
    painter.drawRoundedRect(pill, 3, 3);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter | Qt::TextSingleLine, b.text);
    // right() + 1 is the pill's left plus its width, so the next gap starts just after it.
    x = pill.right() + 1;
  }
  painter.restore();
}

QFont CDiskListCtrl::CellFontOf(int row, int column) const {
  QFont font = CellFont();
  if (model_ && model_->IsTextItalic(row, column)) font.setItalic(true);
  return font;
}

int CDiskListCtrl::ImageLeft(int row) const {
  const int left = CellRect(row, 0).left();
  // With a box, the image starts after the box and a margin on each side of it.
  return HasCheckBox(row) ? left + kCheckBoxLeft + kCheckBoxSize + kCheckBoxLeft : left;
}

// The model's own pixmap wins over an index into the strip. A fixed reserve is returned whenever
// set; with none and no image it is 0; else the image width plus 4.
int CDiskListCtrl::ImageReserve(int row, QPixmap* pixmap) const {
  const int image = model_->GetImage(row);
  QPixmap own = model_->GetImagePixmap(row);
  if (own.isNull() && image >= 0 && image < static_cast<int>(images_.size())) own = images_[image];
  if (pixmap) *pixmap = own;
  if (imageReserve_ > 0 || own.isNull()) return imageReserve_;
  return own.deviceIndependentSize().toSize().width() + 4;
}

QRect CDiskListCtrl::TextRect(int row, int column) const {
  const QRect cell = CellRect(row, column);
  if (cell.isNull()) return {};
  int left = cell.left() + kTextIndent;
  if (column == 0) {
    const int reserve = ImageReserve(row, nullptr);
    // Text in column 0 starts after the image's reserve, or after the plain indent when the
    // reserve is 0.
    left = ImageLeft(row) + (reserve > 0 ? reserve : kTextIndent);
  }
  return {left, cell.top(), cell.right() - left - kTextRight, cell.height()};
}

int CDiskListCtrl::CellLineCapacity() const {
  // Lines that fit the row, kept between 1 and 2. Example: row height 36 with spacing 16 gives 2;
  // height 10 gives 0, raised to 1.
  return std::clamp(rowHeight_ / QFontMetrics(CellFont()).lineSpacing(), 1, kMaxCellLines);
}

bool CDiskListCtrl::CellTextFits(int row, int column) const {
  if (!model_ || column < 0 || column >= ColumnCount()) return true;
  const int kind = columns_[column].kind;
  // Button and option cells never show cut text, so they count as fitting.
  if (kind == LIST_COLUMN_BUTTON || kind == LIST_COLUMN_OPTIONS) return true;
  const QRect text = TextRect(row, column);
  if (text.isNull()) return true;
  const int width = std::max(0, text.width() - BadgesWidth(model_->GetBadges(row, column)));
  // complete is false when the text did not fit in the lines allowed, which makes ToolTipAt show
  // the full text.
  return LayOutCellLines(CellFontOf(row, column), CellText(row, column), width, CellLineCapacity()).complete;
}

QString CDiskListCtrl::ToolTipAt(const QPoint& pos) const {
  const Hit hit = HitTest(pos);
  if (hit.row < 0 || hit.column < 0) return {};
  const QString own = model_->GetToolTip(hit.row, hit.column);
  // The model's tip wins; otherwise a tip appears only when the cell text is cut short.
  if (!own.isEmpty()) return own;
  return CellTextFits(hit.row, hit.column) ? QString() : CellText(hit.row, hit.column);
}

bool CDiskListCtrl::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = ToolTipAt(help->pos());
    if (tip.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), tip, viewport());
    }
    // The event is taken as handled either way, so the base class shows no tip of its own.
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void CDiskListCtrl::PaintButton(QPainter& painter, int row, int column) {
  const QRect button = ButtonRect(row, column);
  // Hot while hovered and while held down after a press on it.
  const bool hot = (hover_.row == row && hover_.column == column && hover_.part == kButton) ||
                   (pressed_.row == row && pressed_.column == column && pressed_.part == kButton);
  painter.drawPixmap(button, UiImage(hot ? kImageButtonHover : kImageButton, button.size()));
  painter.setPen(uicolor::kButtonCaption);
  painter.setFont(TahomaFont(13, QFont::Bold));
  painter.drawText(button, Qt::AlignCenter | Qt::TextSingleLine, model_->GetText(row, column));
}

void CDiskListCtrl::PaintOptions(QPainter& painter, int row, int column, const QRect& cell) {
  const QStringList parts = model_->GetText(row, column).split(QLatin1Char('\t'));
  const std::vector<QRect> boxes = OptionBoxRects(row, column);
  const int bits = model_->GetNumber(row, column);
  painter.setFont(TahomaFont(13));
  int x = cell.left() + kTextIndent;
  for (int i = 0; i < parts.size(); ++i) {
    painter.setPen(TextColourOf(row, column));
    painter.drawText(QRect(x, cell.top(), cell.right() - x, cell.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts[i]);
    // The last label has no box after it.
    if (i >= static_cast<int>(boxes.size())) break;
    const bool hot = hover_.row == row && hover_.column == column && hover_.part == kOption && hover_.option == i;
    // Bit i of the cell's number is box i's state, the same bit mousePressEvent flips.
    PaintCheckBox(painter, boxes[i], (bits >> i) & 1, hot);
    x = boxes[i].right() + 1 + 2 * kOptionGap;
  }
}

void CDiskListCtrl::PaintCheckBox(QPainter& painter, const QRect& box, int state, bool hot) {
  // Loaded here too, since option boxes can be drawn while row boxes are off.
  if (checkImages_.empty()) checkImages_ = UiImageStrip(QStringLiteral("LISTCTRLCHKBOX"));
  // The strip holds states 0..2 and then the same three hot, so the index is the clamped state
  // plus 3 when hot.
  const int index = std::clamp(state, 0, 2) + (hot ? 3 : 0);
  if (index < static_cast<int>(checkImages_.size())) painter.drawPixmap(box, checkImages_[index]);
}

int CDiskListCtrl::ButtonColumn(int row) const {
  // Short rows and caption rows have no button; otherwise the first visible button column by
  // logical index.
  if (!model_ || row < 0 || row >= model_->GetCount() || model_->IsShortRow(row) || IsCaptionRow(row)) return -1;
  for (int column = 0; column < ColumnCount(); ++column) {
    if (columns_[column].kind == LIST_COLUMN_BUTTON && !header_->isSectionHidden(column)) return column;
  }
  return -1;
}

void CDiskListCtrl::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Reached by the keyboard with nothing selected: the first row is.
  const bool byKey = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  // Reached by mouse, nothing is selected here; the click selects what it hits.
  if (byKey && selected_ < 0 && !order_.empty()) SelectRow(order_.front());
  ShowFocusFrame(true);
  // NotifyRow ignores -1, so with no selection no focus event is sent.
  NotifyRow(this, DisplayPosition(selected_), QAccessible::Focus);
}

void CDiskListCtrl::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  ShowFocusFrame(false);
}

void CDiskListCtrl::ShowFocusFrame(bool focused) {
  QPalette frame = palette();
  // A plain box frame is drawn in the WindowText colour, so setting it recolours the frame.
  frame.setColor(QPalette::WindowText,
                 focused ? QApplication::palette(this).color(QPalette::Highlight) : uicolor::Line(frame));
  setPalette(frame);
  viewport()->update();
}

void CDiskListCtrl::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollRanges();
}

void CDiskListCtrl::scrollContentsBy(int, int) {
  // Rows are drawn from the scroll values on every paint, so the viewport is repainted instead of
  // shifted.
  header_->setOffset(horizontalScrollBar()->value());
  viewport()->update();
}

void CDiskListCtrl::mousePressEvent(QMouseEvent* event) {
  const Hit hit = HitTest(event->position().toPoint());
  if (hit.row < 0) return;
  // A right click selects the row before asking for its menu.
  if (event->button() == Qt::RightButton) {
    SelectRow(hit.row);
    emit itemContext(id_, hit.row);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  SelectRow(hit.row);
  switch (hit.part) {
    case kCheckBox: ToggleCheckBox(hit.row); break;
    case kButton:
      // A button acts on release, not press; the press is remembered and drawn hot.
      pressed_ = hit;
      viewport()->update();
      break;
    case kOption: {
      const int bits = model_->GetNumber(hit.row, hit.column);
      // XOR flips just this option's bit. Example: bits 5 (binary 101) with option 1 gives 7.
      model_->SetNumber(hit.row, hit.column, bits ^ (1 << hit.option));
      viewport()->update();
      break;
    }
    default: break;
  }
}

void CDiskListCtrl::mouseReleaseEvent(QMouseEvent* event) {
  const Hit pressed = pressed_;
  pressed_ = {};
  if (pressed.part != kButton) return;
  viewport()->update();
  // Hit equality means the release must land on the same row, column and part as the press.
  if (HitTest(event->position().toPoint()) == pressed) emit rowAction(id_, pressed.row);
}

void CDiskListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  const Hit hit = HitTest(event->position().toPoint());
  // A double-click elsewhere than a plain row part, or with another button, acts as one more
  // press.
  if (event->button() != Qt::LeftButton || hit.part != kRow) {
    // A quick second click on a box or a button counts as another click.
    mousePressEvent(event);
    return;
  }
  emit itemDoubleClicked(id_, hit.row);
}

void CDiskListCtrl::mouseMoveEvent(QMouseEvent* event) {
  const Hit hit = HitTest(event->position().toPoint());
  // Repaints only when the part under the pointer changes.
  if (hit == hover_) return;
  hover_ = hit;
  viewport()->update();
}

void CDiskListCtrl::leaveEvent(QEvent* event) {
  hover_ = {};
  viewport()->update();
  QAbstractScrollArea::leaveEvent(event);
}

void CDiskListCtrl::keyPressEvent(QKeyEvent* event) {
  QScrollBar* vertical = verticalScrollBar();
  QScrollBar* horizontal = horizontalScrollBar();
  const int count = static_cast<int>(order_.size());
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
      if (count == 0) break;
      const int position = DisplayPosition(selected_);
      int next = event->key() == Qt::Key_Down ? position + 1 : position - 1;
      // With no selection, Up or Down selects the first position.
      if (position < 0) next = 0;
      if (next >= 0 && next < count) SelectRow(order_[next]);
      break;
    }
    // Paging, Home and End only scroll; the selection stays put.
    case Qt::Key_PageUp: vertical->setValue(vertical->value() - vertical->pageStep()); break;
    case Qt::Key_PageDown: vertical->setValue(vertical->value() + vertical->pageStep()); break;
    case Qt::Key_Home: vertical->setValue(vertical->minimum()); break;
    case Qt::Key_End: vertical->setValue(vertical->maximum()); break;
    case Qt::Key_Left: horizontal->setValue(horizontal->value() - kSideScroll); break;
    case Qt::Key_Right: horizontal->setValue(horizontal->value() + kSideScroll); break;
    case Qt::Key_Space:
      // Space ticks a row that has a box, else presses its button.
      if (selected_ >= 0 && HasCheckBox(selected_)) {
        ToggleCheckBox(selected_);
      } else if (selected_ >= 0) {
        PressButton(selected_);
      }
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (selected_ >= 0) emit itemOpen(id_, selected_);
      break;
    case Qt::Key_Backspace: emit goUp(id_); break;
    // Keys not handled here go to the base class and are not accepted here.
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}
