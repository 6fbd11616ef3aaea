/*
 * Draws a model's items as a scrolling grid of cells, each with a check box, a caption and an
 * image, with the geometry taken from the thumbgrid helpers. Cell rectangles are worked out in
 * content coordinates and shifted by the vertical scroll value. The scroll range is recomputed
 * when the model changes and on resize, since the column count follows the viewport width. Mouse
 * and key input move the current cell and toggle ticks through the model. Open, context menu,
 * double-click and go-up are emitted as signals carrying the control's id and the cell index.
 */
#include "ui/browser/DRThumbnailCtrl.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "ui/browser/IDRThumbnailModel.h"
#include "ui/browser/ThumbnailGrid.h"
#include "ui/widgets/UiArt.h"
#include "ui/widgets/UiStyle.h"

namespace {

constexpr int kImageBadge = 197;

}  // namespace

DRThumbnailCtrl::DRThumbnailCtrl(QWidget* parent, int id)
    : QAbstractScrollArea(parent),
      id_(id),
      checkBoxes_(UiImageStrip(QStringLiteral("LISTCTRLCHKBOX"))),
      badge_(UiImage(kImageBadge, {14, 14})) {
  setFrameStyle(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  verticalScrollBar()->setSingleStep(thumbgrid::kScrollLine);
  // Tracking lets mouseMoveEvent run with no button held, so the check box under the pointer can
  // be drawn in its hover frame.
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(true);
  viewport()->setBackgroundRole(QPalette::Base);
}

// Resets the current cell and scrolls to the top, because cell indices of the previous model mean
// nothing in the new one.
void DRThumbnailCtrl::SetModel(IDRThumbnailModel* model) {
  model_ = model;
  current_ = -1;
  verticalScrollBar()->setValue(0);
  UpdateScrollRange();
  viewport()->update();
}

int DRThumbnailCtrl::Columns() const { return thumbgrid::Columns(viewport()->width()); }

// Content position minus scroll value gives viewport position: with the bar at 100, a cell whose
// content top is 120 is drawn at 20.
QRect DRThumbnailCtrl::CellRect(int cell) const {
  return thumbgrid::CellRect(cell, Columns()).translated(0, -verticalScrollBar()->value());
}

int DRThumbnailCtrl::CellAt(const QPoint& p) const {
  if (!model_) return -1;
  return thumbgrid::CellAt(p + QPoint(0, verticalScrollBar()->value()), Columns(), model_->GetCount());
}

// The largest scroll value is content height minus the visible height, clamped at 0 so short
// content cannot scroll. For example, content 900 and viewport 600 give a range of 0 to 300.
void DRThumbnailCtrl::UpdateScrollRange() {
  const int count = model_ ? model_->GetCount() : 0;
  const int content = thumbgrid::ContentHeight(count, Columns());
  const int page = viewport()->height();
  verticalScrollBar()->setPageStep(page);
  verticalScrollBar()->setRange(0, std::max(0, content - page));
}

void DRThumbnailCtrl::UpdateCell(int cell) {
  if (cell >= 0) viewport()->update(CellRect(cell));
}

// A negative cell clears the current cell without scrolling. A cell at or past the count is
// ignored. The old cell is repainted so its highlight goes away.
void DRThumbnailCtrl::SetCurrentCell(int cell) {
  if (!model_ || cell >= model_->GetCount()) return;
  const int old = current_;
  current_ = cell;
  UpdateCell(old);
  if (cell < 0) return;
  const QRect r = CellRect(cell);
  QScrollBar* bar = verticalScrollBar();
  // A cell above the view scrolls up until its top sits kMargin below the edge. A cell below
  // scrolls down until its bottom is the last visible pixel: bar 200, bottom 650 and height 600
  // give 200 + 650 - 600 + 1 = 251.
  if (r.top() < 0) {
    bar->setValue(bar->value() + r.top() - thumbgrid::kMargin);
  } else if (r.bottom() >= viewport()->height()) {
    bar->setValue(bar->value() + r.bottom() - viewport()->height() + 1);
  }
  UpdateCell(cell);
}

void DRThumbnailCtrl::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), palette().color(QPalette::Base));
  if (!model_) return;
  const int count = model_->GetCount();
  const int columns = Columns();
  const int top = verticalScrollBar()->value();
  // Only rows touching the damaged area are walked.
  const int firstRow = std::max(0, (top + event->rect().top() - thumbgrid::kMargin) / thumbgrid::kPitchY);
  const int lastRow = (top + event->rect().bottom()) / thumbgrid::kPitchY;
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = 0; column < columns; ++column) {
      const int cell = row * columns + column;
      // Cells run in row order, so the first index past the count ends all further rows.
      if (cell >= count) return;
      if (CellRect(cell).intersects(event->rect())) PaintCell(painter, cell);
    }
  }
}

void DRThumbnailCtrl::PaintCell(QPainter& painter, int cell) {
  const QRect r = CellRect(cell);
  // Cells, the current one and the focus, from the palette.
  const QColor plain = uicolor::Hover(palette());
  QColor fill = plain;
  QColor border = plain;
  // Without focus the current cell keeps a dimmer fill and loses its highlight border.
  if (cell == current_) {
    fill = hasFocus() ? uicolor::Selection(palette()) : uicolor::Line(palette());
    border = hasFocus() ? palette().color(QPalette::Highlight) : plain;
  }
  painter.fillRect(r, fill);
  painter.setPen(border);
  painter.drawRect(r.adjusted(0, 0, -1, -1));

  const QRect box = thumbgrid::CheckBoxRect(r);
  // The strip frame is the check state, plus 3 when the pointer is over the box. A frame outside
  // the strip is not drawn.
  const int frame = model_->GetCheckState(cell) + (box.contains(pointer_) ? 3 : 0);
  if (frame >= 0 && frame < static_cast<int>(checkBoxes_.size())) {
    painter.drawPixmap(box, checkBoxes_[static_cast<size_t>(frame)]);
  }

  const QRect caption = thumbgrid::CaptionRect(r);
  const QColor own = model_->GetTextColor(cell);
  painter.setPen(own.isValid() ? own : uicolor::Faint(palette()));
  QFont font = TahomaFont(12);
  font.setItalic(model_->IsTextItalic(cell));
  painter.setFont(font);
  painter.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(model_->GetText(cell), Qt::ElideRight, caption.width()));

  RequestThumbnail(cell);
  QRect drawn;
  // The badge sits 24 pixels in from the bottom-right corner of the rectangle the image actually
  // took, only when an image was drawn.
  if (DrawThumbnail(painter, cell, thumbgrid::ImageRect(r), &drawn) && !badge_.isNull()) {
    painter.drawPixmap(drawn.left() + drawn.width() - 24, drawn.top() + drawn.height() - 24, badge_);
  }
}

bool DRThumbnailCtrl::OverCheckBox(int cell, const QPoint& p) const {
  return cell >= 0 && thumbgrid::CheckBoxRect(CellRect(cell)).contains(p);
}

void DRThumbnailCtrl::ToggleCheck(int cell) {
  if (!model_ || cell < 0 || cell >= model_->GetCount()) return;
  // Unticked (0) becomes 1 and any other state becomes 0, so a partial tick clears.
  model_->ToggleCheck(cell, model_->GetCheckState(cell) == 0 ? 1 : 0);
  UpdateCell(cell);
}

void DRThumbnailCtrl::resizeEvent(QResizeEvent*) { UpdateScrollRange(); }

// Focus is taken even for clicks between cells. A click on a box toggles it only with the left
// button and leaves the current cell alone.
void DRThumbnailCtrl::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const int cell = CellAt(p);
  setFocus();
  if (cell < 0) return;
  if (OverCheckBox(cell, p)) {
    if (event->button() == Qt::LeftButton) ToggleCheck(cell);
    return;
  }
  SetCurrentCell(cell);
  if (event->button() == Qt::RightButton) emit itemContext(id_, cell);
}

void DRThumbnailCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const int cell = CellAt(p);
  if (cell < 0 || event->button() != Qt::LeftButton) return;
  // Qt delivers the second click of a fast pair here rather than to mousePressEvent, so toggling
  // again keeps every click on a box counted.
  if (OverCheckBox(cell, p)) {
    ToggleCheck(cell);
    return;
  }
  emit itemDoubleClicked(id_, cell);
}

void DRThumbnailCtrl::mouseMoveEvent(QMouseEvent* event) {
  const QPoint old = pointer_;
  pointer_ = event->position().toPoint();
  const int before = CellAt(old);
  const int now = CellAt(pointer_);
  // Repaints both cells when the pointer changes cell or moves onto or off a box, so the hover
  // frame follows it.
  if (OverCheckBox(before, old) != OverCheckBox(now, pointer_) || before != now) {
    UpdateCell(before);
    UpdateCell(now);
  }
}

void DRThumbnailCtrl::leaveEvent(QEvent*) {
  const int before = CellAt(pointer_);
  pointer_ = {-1, -1};
  UpdateCell(before);
}

void DRThumbnailCtrl::keyPressEvent(QKeyEvent* event) {
  const int count = model_ ? model_->GetCount() : 0;
  const int columns = Columns();
  const int key = event->key();
  if (key == Qt::Key_Backspace) {
    emit goUp(id_);
    return;
  }
  // Backspace is handled above this line even when the grid is empty.
  if (count == 0) return QAbstractScrollArea::keyPressEvent(event);
  if ((key == Qt::Key_Return || key == Qt::Key_Enter)) {
    if (current_ >= 0) emit itemOpen(id_, current_);
    return;
  }
  if (key == Qt::Key_Space) {
    ToggleCheck(current_);
    return;
  }
  const bool navigation = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down ||
                          key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End;
  if (!navigation) return QAbstractScrollArea::keyPressEvent(event);
  // The first navigation key with no current cell only selects cell 0.
  if (current_ < 0) {
    SetCurrentCell(0);
    return;
  }
  int next = current_;
  const int column = current_ % columns;
  // A page is the number of whole visible rows times the columns, at least one row. With 3 rows
  // and 4 columns, PageDown from cell 5 goes to min(count - 1, 17).
  const int page = std::max(1, viewport()->height() / thumbgrid::kPitchY) * columns;
  switch (key) {
    case Qt::Key_Left: if (column > 0) --next; break;
    // Left and Right stay inside the row, and Right also stops at the last item. Down moves only
    // when a cell exists below.
    case Qt::Key_Right: if (column < columns - 1 && current_ < count - 1) ++next; break;
    case Qt::Key_Up: if (current_ >= columns) next -= columns; break;
    case Qt::Key_Down: if (current_ + columns < count) next += columns; break;
    case Qt::Key_PageUp: next = std::max(0, current_ - page); break;
    case Qt::Key_PageDown: next = std::min(count - 1, current_ + page); break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = count - 1; break;
    default: break;
  }
  if (next != current_) SetCurrentCell(next);
}

void DRThumbnailCtrl::wheelEvent(QWheelEvent* event) {
  // Three lines per notch, 59 pixels each.
  const int steps = event->angleDelta().y() / 40;
  verticalScrollBar()->setValue(verticalScrollBar()->value() - steps * thumbgrid::kWheelLine);
  event->accept();
}

void DRThumbnailCtrl::focusInEvent(QFocusEvent*) { UpdateCell(current_); }

void DRThumbnailCtrl::focusOutEvent(QFocusEvent*) { UpdateCell(current_); }

// The tooltip uses the model's tip, falling back to the caption. With neither it hides, and it
// always consumes the event.
bool DRThumbnailCtrl::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const int cell = model_ ? CellAt(help->pos()) : -1;
  QString tip;
  if (cell >= 0 && cell < model_->GetCount()) {
    tip = model_->GetToolTip(cell);
    if (tip.isEmpty()) tip = model_->GetText(cell);
  }
  if (tip.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(help->globalPos(), tip, viewport());
  }
  return true;
}
