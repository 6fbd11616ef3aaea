// The recovery mode and the stack of pages of the main window: element 0 is
// the home page, the last one is the visible page. The controller owns the
// pages on the stack.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

class CDRRecModeController {
public:
  explicit CDRRecModeController(QWidget* frame) : frame_(frame) {}
  // Destroys every page, top first.
  virtual ~CDRRecModeController();
  CDRRecModeController(const CDRRecModeController&) = delete;
  CDRRecModeController& operator=(const CDRRecModeController&) = delete;

  // Stores the mode and selects every carvable file type again.
  virtual void SetMode(int mode);
  int Mode() const { return mode_; }

  // Hides the current top page and shows page, sized to the frame, on top.
  void PushPage(QWidget* page);
  // Removes the top page, shows the one below and destroys the removed page
  // (after the current event, so a page may pop itself from its own button).
  void PopPage();
  // Shows the home page and destroys every page above it.
  void ReturnHome();

  QWidget* TopPage() const { return pages_.empty() ? nullptr : pages_.back().data(); }
  QWidget* Page(int index) const { return pages_.at(static_cast<size_t>(index)).data(); }
  int PageCount() const { return static_cast<int>(pages_.size()); }

private:
  void ShowAgain(QWidget* page);
  void DestroyLater(QWidget* page);

  QWidget* frame_;
  int mode_ = 0;
  std::vector<QPointer<QWidget>> pages_;
};
