// What the error report needs to know about the program it reports on:
// where the log and dump are (and the archive goes), the executable's name,
// the product name and the support contact.
#pragma once

#include <QString>

struct ReportSetup {
  QString folder;
  QString executableName;
  QString productName;
  QString supportEmail;
  QString supportName;

  // The running program's: the folder of the files kept beside the
  // executable, and the product configuration.
  static ReportSetup ForThisProgram();

  // The executable's name without its extension.
  QString ApplicationName() const;
  // <folder>/<executable name with its extension replaced by ".zip">.
  QString ArchivePath() const;
};
