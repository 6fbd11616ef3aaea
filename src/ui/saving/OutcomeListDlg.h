// The files of a saving run that did not come back whole: each with where
// it went and what happened to it (the unreadable bytes written as zeros,
// or why it could not be saved). Opened from the result dialog.
#pragma once

#include <QDialog>
#include <vector>

#include "scan/FileOutcome.h"

class QTableWidget;

class COutcomeListDlg : public QDialog {
  Q_OBJECT

public:
  // Lists the damaged and failed ones of outcomes, in the order given.
  COutcomeListDlg(QWidget* parent, const std::vector<FileOutcome>& outcomes);

  QTableWidget* Table() const { return table_; }
  // "512 bytes unreadable, written as zeros" or the reason it failed.
  static QString WhatHappened(const FileOutcome& outcome);

private:
  QTableWidget* table_;
};
