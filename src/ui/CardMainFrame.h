// The main window of the working process. Its pages come later; for now it
// shows an empty white page.
#pragma once

#include <QMainWindow>

class CCardMainFrame : public QMainWindow {
  Q_OBJECT

public:
  explicit CCardMainFrame(const QString& caption, QWidget* parent = nullptr);
};
