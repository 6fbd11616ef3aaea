/*
 * Builds the head bar that every page shares and routes its commands. The page's own buttons come
 * first, then Rate us when a review link is available, and always More. A resize stretches the
 * head bar to the page width before LayoutPage runs, and each paint fills the page white.
 */
#include "ui/DRPage.h"

#include <QPainter>

#include "ui/DRMainFrame.h"
#include "ui/HeadBar.h"
#include "ui/HeadBarBtn.h"
#include "ui/HeadBarBtns.h"
#include "ui/HeadBarLinks.h"
#include "ui/UiCommands.h"
#include "ui/UiText.h"

namespace {
constexpr int kTextRateUs = 2004;
constexpr int kTextMore = 2005;
constexpr int kImageRateUs = 187;
constexpr int kImageRateUsHover = 188;
constexpr int kImageMore = 183;
constexpr int kImageMoreHover = 184;
}  // namespace

CDRPage::CDRPage(CDRMainFrame* frame) : QWidget(frame), frame_(frame) {}

void CDRPage::CreateHeadBar() {
  headBar_ = new CHeadBar(this);
  AddHeadBarButtons(headBar_);
  // No button for a review page that does not exist yet.
  if (ReviewLinkAvailable()) {
    headBar_->Buttons()->AddButton(uicmd::kRateUs, kImageRateUs, kImageRateUsHover, UiText(kTextRateUs));
  }
  headBar_->Buttons()->AddButton(uicmd::kMore, kImageMore, kImageMoreHover, UiText(kTextMore));
  // Head bar clicks arrive as command ids in OnCommand, which subclasses may override.
  connect(headBar_, &CHeadBar::command, this, &CDRPage::OnCommand);
  headBar_->resize(width(), CHeadBar::kHeight);
  headBar_->show();
}

void CDRPage::OnCommand(int id) {
  if (id == uicmd::kRateUs) {
    OpenReviewLink();
  } else if (id == uicmd::kMore) {
    // More opens its menu at its own button; nothing happens if that button is not found.
    if (HeadBarBtn* more = headBar_->Buttons()->Button(uicmd::kMore)) RunMoreMenu(more);
  }
}

void CDRPage::resizeEvent(QResizeEvent*) {
  // headBar_ stays null until CreateHeadBar runs, and a resize may come first.
  if (headBar_) headBar_->resize(width(), CHeadBar::kHeight);
  LayoutPage(width(), height());
}

void CDRPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
}
