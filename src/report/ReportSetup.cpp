/*
 * Fills a ReportSetup from the product configuration, the state folder and the executable path. It
 * also derives the application name and the archive path from the stored executable name.
 */
#include "report/ReportSetup.h"

#include "app/DRConfig.h"
#include "platform/Folders.h"

namespace {

// The extension starts at the last "." unless that is the name's first
// character.
qsizetype ExtensionStart(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // A leading dot belongs to the name, so ".profile" keeps all of its characters, and "a.b.c"
  // gives "a.b".
  return dot > 0 ? dot : name.size();
}

}  // namespace

ReportSetup ReportSetup::ForThisProgram() {
  const CDRConfig& config = GetConfig();
  const QString exePath = QString::fromStdString(ExecutablePath());
  ReportSetup setup;
  setup.folder = QString::fromStdString(StateFolder());
  // lastIndexOf returns -1 when there is no "/", so the +1 then keeps the whole path.
  setup.executableName = exePath.mid(exePath.lastIndexOf(QLatin1Char('/')) + 1);
  setup.productName = QString::fromStdWString(config.ProductName());
  // Without a configured product name, the full executable path is used instead.
  if (setup.productName.isEmpty()) setup.productName = exePath;
  setup.supportEmail = QString::fromStdWString(config.SupportEmail());
  setup.supportName = QString::fromStdWString(config.SupportContactName());
  return setup;
}

QString ReportSetup::ApplicationName() const { return executableName.left(ExtensionStart(executableName)); }

QString ReportSetup::ArchivePath() const {
  return folder + QLatin1Char('/') + ApplicationName() + QStringLiteral(".zip");
}
