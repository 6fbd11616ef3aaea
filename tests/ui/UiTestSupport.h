// Helpers of the desktop application's Qt tests: fixtures, answering
// message boxes, waiting for the event loop.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "storage/enum/SystemPaths.h"

namespace uitest {

// The fixture's path; "" with *skipReason set when it cannot be built here.
std::string Fixture(const std::string& name, std::string* skipReason);
// The sysfs, /dev and mountinfo of a fixture's tree/ folder.
SystemPaths TreePaths(const std::string& fixturePath);

// Runs the event loop, deferred deletions included, until nothing is left.
void Settle();
// Runs the event loop until done() or ms have passed; done()'s last answer.
bool WaitFor(const std::function<bool()>& done, int ms = 10000);

// While it lives, answers every message box that opens (modal loops
// included) with its answer and records the boxes' texts and captions.
class MessageBoxAnswerer : public QObject {
  Q_OBJECT

public:
  explicit MessageBoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok);

  void SetAnswer(QMessageBox::StandardButton answer) { answer_ = answer; }
  const QStringList& Texts() const { return texts_; }
  const QStringList& Captions() const { return captions_; }
  const QList<QMessageBox::StandardButton>& Defaults() const { return defaults_; }

private:
  void Poll();

  QMessageBox::StandardButton answer_;
  QTimer timer_;
  QStringList texts_;
  QStringList captions_;
  QList<QMessageBox::StandardButton> defaults_;
};

}  // namespace uitest

// In a test function: binds var (std::string) to the fixture's path or
// skips the test saying why.
#define QM_UI_FIXTURE(var, name)                                       \
  std::string var;                                                     \
  do {                                                                 \
    std::string reason_;                                               \
    var = ::uitest::Fixture(name, &reason_);                           \
    if (var.empty()) QSKIP(("fixture " name ": " + reason_).c_str());  \
  } while (0)
