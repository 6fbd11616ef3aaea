// Stands where the error report dialog will be: tells the user that the
// program met a problem and where its log and crash dump were kept.
#pragma once

#include <QWidget>

class CErrorReportPlaceholder : public QWidget {
  Q_OBJECT

public:
  explicit CErrorReportPlaceholder(const QString& caption, QWidget* parent = nullptr);
};
