/*
 * Opens the local socket at construction and watches it with a socket notifier, raising the window
 * on each "raise" request. The destructor closes the socket and removes its path. A negative
 * descriptor means listening failed; nothing is then watched or cleaned up.
 */
#include "ui/frame/RaiseListener.h"

#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>

#include "platform/LocalRequest.h"

RaiseListener::RaiseListener(QWidget* window, const std::string& path)
    : QObject(window), window_(window), fd_(ListenForLocalRequests(path)), path_(path) {
  if (fd_ < 0) return;
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    if (TakeLocalRequest(fd_) == "raise") Raise();
  });
}

RaiseListener::~RaiseListener() {
  if (fd_ < 0) return;
  delete notifier_;
  ::close(fd_);
  ::unlink(path_.c_str());
}

void RaiseListener::Raise() {
  if (!window_) return;
  // A minimised window is restored first, so that raising and activating it take effect.
  if (window_->isMinimized()) window_->showNormal();
  window_->show();
  window_->raise();
  window_->activateWindow();
  emit raised();
}
