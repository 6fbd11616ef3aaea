// `quillmark`: the desktop application. Qt stands in for the windowing
// framework; the start-up itself is CCardRecoveryApp.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/IAppFrontEnd.h"
#include "app/CardRecoveryApp.h"
#include "app/TestHooks.h"
#include "report/Dlg.h"
#include "ui/frame/CardMainFrame.h"
#include "ui/frame/RaiseListener.h"
#include "ui/widgets/LayoutMemory.h"

namespace {

// True only when the variable is both set and not empty.
bool HasEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// The Qt side of the application: the Qt application object is made lazily on first need, and both
// window paths report their window through Shown for the test hooks.
class CQtFrontEnd : public IAppFrontEnd {
public:
  CQtFrontEnd(int& argc, char** argv) : argc_(argc), argv_(argv) {}

  void ShowMessage(const std::wstring& text, const std::wstring& caption, Icon icon) override {
    if (!EnsureApplication()) return;
    // kError maps to Critical, kWarning to Warning, and anything else to Information.
    QMessageBox::Icon boxIcon = icon == kError     ? QMessageBox::Critical
                                : icon == kWarning ? QMessageBox::Warning
                                                   : QMessageBox::Information;
    QMessageBox box(boxIcon, QString::fromStdWString(caption), QString::fromStdWString(text));
    box.exec();
  }

  bool CreateMainWindow(const std::wstring& caption) override {
    if (!EnsureApplication()) return false;
    frame_ = std::make_unique<CCardMainFrame>(QString::fromStdWString(caption));
    frame_->show();
    Shown(*frame_);
    return true;
  }

  // Returns 1 when no application object could be made, as when there is no display.
  int RunEventLoop() override { return app_ ? app_->exec() : 1; }

  void DestroyMainWindow() override { frame_.reset(); }

  void ListenForRaise(const std::string& path) override {
    // Only started once a main window exists; the listener is given the frame and is not stored
    // here.
    if (frame_) new RaiseListener(frame_.get(), path);
  }

  int RunReport() override {
    if (!EnsureApplication()) return 1;
    CDlg report(ReportSetup::ForThisProgram());
    // Closing the dialog in any way ends the event loop below, so RunReport returns with the
    // loop's exit code.
    QObject::connect(&report, &QDialog::finished, app_.get(), &QCoreApplication::quit);
    for (const ReportFileEntry& file : report.Files())
      testhooks::Trace("report file " + file.path.toStdString() + " " + file.sizeText.toStdString());
    report.show();
    Shown(report);
    return app_->exec();
  }

private:
  // The launcher needs Qt only for a message box, so the application object
  // is made on first need. Without a display there is nothing to show on.
  bool EnsureApplication() {
    if (app_) return true;
    // Any one of these being set is taken to mean there is a platform to show windows on.
    if (!HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY") && !HasEnv("QT_QPA_PLATFORM")) return false;
    // The per-user settings live under this name.
    QCoreApplication::setOrganizationName("quillmarkmemcard");
    QCoreApplication::setApplicationName("quillmark");
    app_ = std::make_unique<QApplication>(argc_, argv_);
    RememberLayout(true);
    return true;
  }

  void Shown(const QWidget& window) {
    if (testhooks::TraceEnabled()) {
      testhooks::Trace("window " + window.objectName().toStdString() + " " + std::to_string(window.width()) + "x" +
                       std::to_string(window.height()) + " " + window.windowTitle().toStdString());
    }
    // The quit is queued with a zero timer, so the event loop that starts next returns right after
    // the window is shown.
    if (testhooks::QuitWindowsWhenShown()) QTimer::singleShot(0, app_.get(), &QCoreApplication::quit);
  }

  // QApplication keeps argc by reference, so this must refer to main's argc, which outlives the
  // front end.
  int& argc_;
  char** argv_;
  std::unique_ptr<QApplication> app_;
  // Declared after app_, so the frame is destroyed before the QApplication.
  std::unique_ptr<CCardMainFrame> frame_;
};

}  // namespace

int main(int argc, char** argv) {
  // Declared before app, so it is destroyed after the application object that is built on it.
  CQtFrontEnd frontEnd(argc, argv);
  CCardRecoveryApp app(frontEnd);
  return app.Run(argc, argv);
}
