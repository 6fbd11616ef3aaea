// The main window: a plain top-level window that shows the top page of its
// controller's stack over its whole client area. While a progress panel
// runs, the pages take no input and the window does not close; a panel is
// parked (hidden) while the window is minimised and shown again when it is
// restored.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class CDRRecModeController;

class CDRMainFrame : public QWidget {
  Q_OBJECT

public:
  static constexpr int kMinWidth = 610;
  static constexpr int kMinHeight = 480;

  explicit CDRMainFrame(QWidget* parent = nullptr);
  ~CDRMainFrame() override;

  CDRRecModeController* Controller() const { return controller_.get(); }

  // A progress panel starts: the pages are disabled until EndProgress.
  void BeginProgress(QWidget* panel);
  // The panel ends: the pages are enabled, the parked panel is forgotten
  // and the window comes to the front.
  void EndProgress(QWidget* panel);
  bool ProgressRunning() const { return !progress_.isNull(); }
  QWidget* ParkedProgress() const { return parked_.data(); }

protected:
  void SetController(std::unique_ptr<CDRRecModeController> controller);

  void resizeEvent(QResizeEvent*) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void SetPagesEnabled(bool enabled);

  std::unique_ptr<CDRRecModeController> controller_;
  QPointer<QWidget> progress_;
  QPointer<QWidget> parked_;
};
