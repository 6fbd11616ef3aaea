// The base of the wizard pages: a page with Next and Back at the bottom
// right. Back leaves the page when ConfirmLeave agrees.
#pragma once

#include <memory>

#include "ui/frame/DRPage.h"

class CWizardBtnGroup;

class CBasePage : public CDRPage {
  Q_OBJECT

public:
  // Takes buttons (a plain group when null); the buttons are made here.
  CBasePage(CDRMainFrame* frame, CWizardBtnGroup* buttons);
  ~CBasePage() override;

  // Whether the page may be left (Back, closing the window).
  virtual bool ConfirmLeave() { return true; }
  CWizardBtnGroup* WizardButtons() const { return buttons_.get(); }

  void OnCommand(int id) override;

protected:
  // Lays out the wizard buttons; pages that override it call it.
  void LayoutPage(int width, int height) override;

private:
  std::unique_ptr<CWizardBtnGroup> buttons_;
};
