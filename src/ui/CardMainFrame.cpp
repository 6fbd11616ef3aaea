/*
 * Sets up the main window with its caption, its minimum and starting sizes, and an empty central
 * widget painted white.
 */
#include "ui/CardMainFrame.h"

#include <QPalette>
#include <QWidget>

CCardMainFrame::CCardMainFrame(const QString& caption, QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("VtxWnd"));
  setWindowTitle(caption);
  setMinimumSize(610, 480);
  resize(970, 680);

  auto* page = new QWidget(this);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, Qt::white);
  page->setPalette(palette);
  // Without auto-fill, the white palette colour would not be painted.
  page->setAutoFillBackground(true);
  setCentralWidget(page);
}
