// The working process's end of a second start: it listens on a local
// socket and, asked "raise", brings its window to the front (restored when
// minimised), so that starting the program again shows the running one.
#pragma once

#include <QObject>
#include <QPointer>
#include <string>

class QSocketNotifier;
class QWidget;

class RaiseListener : public QObject {
  Q_OBJECT

public:
  // Listens at path (platform/LocalRequest.h).
  RaiseListener(QWidget* window, const std::string& path);
  ~RaiseListener() override;

  bool IsListening() const { return fd_ >= 0; }

signals:
  void raised();

private:
  void Raise();

  QPointer<QWidget> window_;
  int fd_;
  std::string path_;
  QSocketNotifier* notifier_ = nullptr;
};
