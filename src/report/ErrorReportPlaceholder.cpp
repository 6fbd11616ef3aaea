/*
 * Builds a plain window titled with the given caption: a mouse-selectable label naming the folder
 * beside the executable where the log and crash dump are kept, and a right-aligned Close button
 * that closes this widget.
 */
#include "report/ErrorReportPlaceholder.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Folders.h"

CErrorReportPlaceholder::CErrorReportPlaceholder(const QString& caption, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ErrorReport"));
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(
      tr("The program has met a problem and needed to close.\n"
         "Its log and crash dump are kept in:\n%1")
          .arg(QString::fromStdString(BesideExecutableFolder())),
      this);
  // Selectable so that the folder path can be copied out of the window.
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(text);
  auto* close = new QPushButton(tr("Close"), this);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  layout->addWidget(close, 0, Qt::AlignRight);
}
