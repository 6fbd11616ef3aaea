/*
 * Base of every page: it fills the page with the base colour. On request it builds the head bar
 * with the subclass's buttons, then the optional Rate us button, then More, and routes the bar's
 * commands to OnCommand. On resize the bar keeps the full width at its fixed height, and the new
 * size is then passed to LayoutPage.
 */
#include "ui/frame/DRPage.h"

#include <QPainter>

#include "app/TextIds.h"
#include "ui/frame/DRMainFrame.h"
#include "ui/frame/HeadBar.h"
#include "ui/frame/HeadBarBtn.h"
#include "ui/frame/HeadBarBtns.h"
#include "ui/frame/HeadBarLinks.h"
#include "ui/frame/UiCommands.h"
#include "ui/widgets/UiText.h"

namespace {
constexpr int kImageRateUs = 187;
constexpr int kImageRateUsHover = 188;
constexpr int kImageMore = 183;
constexpr int kImageMoreHover = 184;
}  // namespace

CDRPage::CDRPage(CDRMainFrame* frame) : QWidget(frame), frame_(frame) {}

void CDRPage::CreateHeadBar() {
  headBar_ = new CHeadBar(this);
  // The subclass buttons are added first, so Rate us and More always end up at the right end of
  // the strip.
  AddHeadBarButtons(headBar_);
  // No button for a review page that does not exist yet.
  if (ReviewLinkAvailable()) {
    headBar_->Buttons()->AddButton(uicmd::kRateUs, kImageRateUs, kImageRateUsHover, UiText(qm::text::kRateUs));
  }
  headBar_->Buttons()->AddButton(uicmd::kMore, kImageMore, kImageMoreHover, UiText(qm::text::kMore));
  connect(headBar_, &CHeadBar::command, this, &CDRPage::OnCommand);
  headBar_->resize(width(), CHeadBar::kHeight);
  headBar_->show();
}

void CDRPage::OnCommand(int id) {
  if (id == uicmd::kRateUs) {
    OpenReviewLink();
  } else if (id == uicmd::kMore) {
    // More opens its menu on its own button; if that button is not found, the command does
    // nothing.
    if (HeadBarBtn* more = headBar_->Buttons()->Button(uicmd::kMore)) RunMoreMenu(more);
  }
}

void CDRPage::resizeEvent(QResizeEvent*) {
  // headBar_ stays null until CreateHeadBar is called, so pages without a bar skip this step.
  if (headBar_) headBar_->resize(width(), CHeadBar::kHeight);
  LayoutPage(width(), height());
}

void CDRPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
}
