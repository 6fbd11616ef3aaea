/*
 * Supports the Qt UI tests. It finds fixtures and their machine-tree paths, drains or waits on the
 * event loop, and answers message boxes from a timer. The answerer polls every 10 ms, tags each
 * box it handles, and records the box's text, caption and default button before pressing a button.
 */
#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include "TestSupport.h"

namespace uitest {

std::string Fixture(const std::string& name, std::string* skipReason) {
  std::string path = qmtest::FixturePath(name, skipReason);
  // A fixture that failed without giving a reason is reported as "could not be built", so
  // QM_UI_FIXTURE always has a reason to print.
  if (path.empty() && skipReason->empty()) *skipReason = "could not be built";
  return path;
}

SystemPaths TreePaths(const std::string& fixturePath) {
  const std::string root = (qmtest::FixtureDir(fixturePath) / "tree").string();
  return {root + "/sys", root + "/dev", root + "/mountinfo"};
}

void Settle() {
  // Makes three passes, each flushing deferred deletions and then pending events, so work posted
  // during one pass is handled in the next.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    // On timeout it asks done() once more, so a condition that became true during the last wait
    // still counts.
    if (clock.elapsed() > ms) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qSleep(5);
  }
  return true;
}

MessageBoxAnswerer::MessageBoxAnswerer(QMessageBox::StandardButton answer) : answer_(answer) {
  connect(&timer_, &QTimer::timeout, this, &MessageBoxAnswerer::Poll);
  timer_.start(10);
}

void MessageBoxAnswerer::Poll() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    // The "answered" property keeps a box that is still visible after its click from being
    // recorded and clicked again.
    if (!box || !box->isVisible() || box->property("answered").toBool()) continue;
    box->setProperty("answered", true);
    texts_ << box->text();
    captions_ << box->windowTitle();
    defaults_ << (box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton);
    QAbstractButton* button = box->button(answer_);
    // When the box lacks the wanted button, its default button is pressed; with no default either,
    // the box is rejected.
    if (!button) button = box->defaultButton();
    if (button) {
      button->click();
    } else {
      box->reject();
    }
  }
}

}  // namespace uitest
