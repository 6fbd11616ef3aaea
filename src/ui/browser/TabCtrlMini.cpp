#include "ui/browser/TabCtrlMini.h"

#include <QPainter>
#include <QStackedWidget>
#include <QTabBar>

#include "ui/widgets/UiStyle.h"

// Pairs a QTabBar with a QStackedWidget. AddTab appends a header and its content page together, so
// header i and page i match as long as tabs are only added here. A change of current tab in the
// bar switches the stack and emits tabChanged. resizeEvent gives the bar the top band and the
// stack everything below it.
CTabCtrlMini::CTabCtrlMini(QWidget* parent)
    : QWidget(parent), bar_(new QTabBar(this)), stack_(new QStackedWidget(this)) {
  bar_->setDrawBase(false);
  bar_->setExpanding(false);
  bar_->setFont(TahomaFont(12));
  // The first AddTab makes the bar's current index 0, which fires this slot, so the first page
  // shows and tabChanged(0) is emitted.
  connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
    stack_->setCurrentIndex(index);
    emit tabChanged(index);
  });
}

int CTabCtrlMini::AddTab(QWidget* content, const QString& title) {
  stack_->addWidget(content);
  // The returned bar index equals the stack index because both were appended in the same call.
  return bar_->addTab(title);
}

void CTabCtrlMini::SetTabText(int index, const QString& title) { bar_->setTabText(index, title); }
QString CTabCtrlMini::TabText(int index) const { return bar_->tabText(index); }
int CTabCtrlMini::Count() const { return bar_->count(); }
int CTabCtrlMini::Current() const { return bar_->currentIndex(); }
void CTabCtrlMini::SetCurrent(int index) { bar_->setCurrentIndex(index); }
QWidget* CTabCtrlMini::Content(int index) const { return stack_->widget(index); }

void CTabCtrlMini::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Fills the area behind the headers, since the bar draws no base of its own.
  painter.fillRect(rect(), palette().color(QPalette::Base));
}

void CTabCtrlMini::resizeEvent(QResizeEvent*) {
  bar_->setGeometry(0, 0, width(), kBandHeight);
  stack_->setGeometry(0, kBandHeight, width(), height() - kBandHeight);
}
