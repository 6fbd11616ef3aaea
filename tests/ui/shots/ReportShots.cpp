// report.png and report-contents.png: the error report over a folder holding
// a log and a 1,500 KB crash dump, and its contents dialog showing the log.
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "ScreenshotShot.h"
#include "UiTestSupport.h"
#include "app/DRConfig.h"
#include "report/Details.h"
#include "report/Dlg.h"

namespace {

// Succeeds only when the file opens for writing and the byte count written equals bytes.size(); a
// short write counts as failure.
bool Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool ReportShots(ShotContext& c) {
  // The temporary folder and both files inside it are removed when this function returns, which is
  // after both dialogs have been grabbed.
  QTemporaryDir folder;
  QByteArray log;
  // Forty CRLF-ended lines whose sector numbers step by 6144, from 0 up to 39 × 6144 = 239616.
  for (int i = 0; i < 40; ++i)
    log += "Read block at sector " + QByteArray::number(i * 6144) + "; FAT32 boot sector found at sector 8192.\r\n";
  QByteArray dump(1536000, '\0');
  for (int i = 0; i < dump.size(); ++i) dump[i] = static_cast<char>((static_cast<unsigned>(i) * 131u) ^ (i >> 7));
  // If either file cannot be written, the shot fails before any dialog is built.
  if (!Write(folder.filePath(QStringLiteral("vtxlog.log")), log) ||
      !Write(folder.filePath(QStringLiteral("vtxdump0.dmp")), dump))
    return false;

  ReportSetup setup;
  setup.folder = folder.path();
  setup.executableName = QStringLiteral("quillmark");
  setup.productName = QString::fromStdWString(GetConfig().ProductName());
  setup.supportEmail = QString::fromStdWString(GetConfig().SupportEmail());
  CDlg report(setup);
  report.show();
  uitest::Settle();
  bool ok = c.Save(QStringLiteral("report"), &report);

  std::vector<ReportFileEntry> files = report.Files();
  // The contents dialog is built from the file list that the report dialog read from the folder.
  CDetails contents(files, &report);
  contents.show();
  contents.FileList()->setCurrentItem(contents.FileList()->topLevelItem(0));
  contents.ShowFile(0);
  uitest::Settle();
  // Save runs before "&& ok", so the contents grab is still taken when the report grab failed; the
  // result is true only if both were saved.
  ok = c.Save(QStringLiteral("report-contents"), &contents) && ok;
  return ok;
}

}  // namespace

QM_SCREENSHOT(90, ReportShots, QStringLiteral("report"), QStringLiteral("report-contents"));
