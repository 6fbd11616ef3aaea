// The Next and Back buttons at the bottom right of a wizard page.
#pragma once

#include <QFont>

class QWidget;
class WizardButton;

class CWizardBtnGroup {
public:
  static constexpr int kWidth = 103;
  static constexpr int kHeight = 29;

  CWizardBtnGroup();
  virtual ~CWizardBtnGroup() = default;
  CWizardBtnGroup(const CWizardBtnGroup&) = delete;
  CWizardBtnGroup& operator=(const CWizardBtnGroup&) = delete;

  // Makes both buttons on page, in font or, without one, the group's own.
  void CreateButtons(QWidget* page, const QFont* font);
  // Next at the bottom right, Back 17 pixels to its left.
  void LayoutButtons(int width, int height);

  WizardButton* Next() const { return next_; }
  WizardButton* Back() const { return back_; }

private:
  QFont font_;
  WizardButton* next_ = nullptr;
  WizardButton* back_ = nullptr;
};

// The memory-card edition's group: the same buttons.
class CCardWizardBtns : public CWizardBtnGroup {};
