/*
 * A wizard page that wires its Next and Back buttons to OnCommand and lays them out with the page.
 * Back asks ConfirmLeave before the controller pops the page; every other command goes on to
 * CDRPage.
 */
#include "ui/BasePage.h"

#include "ui/DRMainFrame.h"
#include "ui/DRRecModeController.h"
#include "ui/UiCommands.h"
#include "ui/WizardBtnGroup.h"
#include "ui/WizardButton.h"

CBasePage::CBasePage(CDRMainFrame* frame, CWizardBtnGroup* buttons)
    : CDRPage(frame), buttons_(buttons ? buttons : new CWizardBtnGroup) {
  buttons_->CreateButtons(this, nullptr);
  for (WizardButton* b : {buttons_->Next(), buttons_->Back()}) {
    // Each button's command id is captured when the connection is made, so a click sends that id
    // to OnCommand.
    connect(b, &WizardButton::clicked, this, [this, id = b->Command()] { OnCommand(id); });
  }
}

CBasePage::~CBasePage() = default;

void CBasePage::OnCommand(int id) {
  if (id == uicmd::kBack) {
    // When ConfirmLeave returns false, the page stays and the Back command goes no further.
    if (ConfirmLeave()) Frame()->Controller()->PopPage();
    return;
  }
  CDRPage::OnCommand(id);
}

void CBasePage::LayoutPage(int width, int height) { buttons_->LayoutButtons(width, height); }
