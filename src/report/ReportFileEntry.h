// The files an error report offers: the log and the crash dump the working
// process left, each with its description, size and type texts and whether
// it is to be sent.
#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>
#include <vector>

struct ReportFileEntry {
  QString path;
  QString description;
  QString sizeText;
  QString typeText;
  int send = 1;
};

// "<k> KB " with k = (size + 512) / 1024, at least 1, grouped by thousands
// in the locale's number format.
QString ReportSizeText(uint64_t size, const QLocale& locale = QLocale());

// "vtxlog.log" then "vtxdump0.dmp" from `folder`, each only when it is a
// regular file that can be read and is not empty.
std::vector<ReportFileEntry> CollectReportFiles(const QString& folder, const QLocale& locale = QLocale());
