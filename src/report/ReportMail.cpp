/*
 * Builds an xdg-email command line from a ReportMail and runs it. It then waits in a local event
 * loop until the process finishes or fails to start. Only a normal exit with code 0 and no process
 * error counts as a successful hand-off.
 */
#include "report/ReportMail.h"

#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

bool SendReportMail(const ReportMail& mail) {
  if (mail.address.isEmpty()) return false;
  const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
  if (program.isEmpty()) return false;

  // Each text is one argument of its own, never parsed by a shell; xdg-email
  // refuses empty option values.
  QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), mail.subject};
  if (!mail.body.isEmpty()) args << QStringLiteral("--body") << mail.body;
  if (!mail.attachment.isEmpty()) args << QStringLiteral("--attach") << mail.attachment;
  // The recipient goes last, as "Name <address>" when a contact name is set, else as the bare
  // address.
  args << (mail.contactName.isEmpty() ? mail.address
                                      : mail.contactName + QStringLiteral(" <") + mail.address + QLatin1Char('>'));

  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) loop.quit();
  });
  process.start(program, args);
  // A process that never got running leaves nothing to wait for, so the loop is skipped and the
  // checks below fail.
  if (process.state() != QProcess::NotRunning) loop.exec();
  return process.exitStatus() == QProcess::NormalExit && process.error() == QProcess::UnknownError &&
         process.exitCode() == 0 && process.state() == QProcess::NotRunning;
}
