/*
 * Gives each wizard page a button group and wires Next and Back to OnCommand. Back pops the page
 * from the controller only when ConfirmLeave allows it; every other command goes on to CDRPage.
 */
#include "ui/frame/BasePage.h"

#include "ui/frame/DRMainFrame.h"
#include "ui/frame/DRRecModeController.h"
#include "ui/frame/UiCommands.h"
#include "ui/frame/WizardBtnGroup.h"
#include "ui/frame/WizardButton.h"

CBasePage::CBasePage(CDRMainFrame* frame, CWizardBtnGroup* buttons)
    : CDRPage(frame), buttons_(buttons ? buttons : new CWizardBtnGroup) {
  buttons_->CreateButtons(this, nullptr);
  for (WizardButton* b : {buttons_->Next(), buttons_->Back()}) {
    // The button's command id is captured when the connection is made, and each click reports that
    // id.
    connect(b, &WizardButton::clicked, this, [this, id = b->Command()] { OnCommand(id); });
  }
}

CBasePage::~CBasePage() = default;

void CBasePage::OnCommand(int id) {
  if (id == uicmd::kBack) {
    if (ConfirmLeave()) Frame()->Controller()->PopPage();
    return;
  }
  CDRPage::OnCommand(id);
}

void CBasePage::LayoutPage(int width, int height) { buttons_->LayoutButtons(width, height); }
