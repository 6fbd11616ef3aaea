/*
 * Creates the wizard page's Next and Back buttons and keeps them at the page's bottom right;
 * LayoutButtons does nothing until CreateButtons has made them.
 */
#include "ui/frame/WizardBtnGroup.h"

#include "app/TextIds.h"
#include "ui/frame/UiCommands.h"
#include "ui/widgets/UiStyle.h"
#include "ui/widgets/UiText.h"
#include "ui/frame/WizardButton.h"

namespace {
constexpr int kImageButton = 176;
constexpr int kImageButtonHover = 177;
}  // namespace

CWizardBtnGroup::CWizardBtnGroup() : font_(TahomaFont(11)) {}

void CWizardBtnGroup::CreateButtons(QWidget* page, const QFont* font) {
  const QFont& use = font ? *font : font_;
  next_ = new WizardButton(uicmd::kNext, UiText(qm::text::kNext), UiText(qm::text::kContinueToTheNextStep), page);
  // Only Next gets images; Back keeps both image numbers at 0 and so is drawn plain.
  next_->SetImages(kImageButton, kImageButtonHover);
  back_ = new WizardButton(uicmd::kBack, UiText(qm::text::kBack), UiText(qm::text::kBackToThePreviousStep), page);
  for (WizardButton* b : {next_, back_}) {
    b->setFont(use);
    b->resize(kWidth, kHeight);
    b->show();
  }
}

void CWizardBtnGroup::LayoutButtons(int width, int height) {
  if (!next_) return;
  // With a 600 x 400 page, Next goes to (489, 366) and Back to (369, 366).
  const int x = width - kWidth - 8;
  const int y = height - kHeight - 5;
  next_->move(x, y);
  back_->move(x - kWidth - 17, y);
}
