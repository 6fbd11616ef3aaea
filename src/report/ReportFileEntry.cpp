/*
 * Finds which of the two offered report files exist in a folder and turns each one into a
 * ReportFileEntry. Each entry gets its fixed description and type texts and a size formatted for
 * the locale. CollectReportFiles probes each path through ReadableSize and gets the size text from
 * ReportSizeText.
 */
#include "report/ReportFileEntry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace {

struct OfferedFile {
  const char* name;
  const char* description;
  const char* type;
};

constexpr OfferedFile kOffered[] = {
    {"vtxlog.log", "log file", "Text Document"},
    {"vtxdump0.dmp", "crash dump file", "DMP File"},
};

// The size of a readable, non-empty regular file; 0 otherwise. A link is not
// followed, so that a planted one cannot put another file into the report.
uint64_t ReadableSize(const QString& path) {
  int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace

QString ReportSizeText(uint64_t size, const QLocale& locale) {
  // Rounds to the nearest KiB: 1535 bytes give 1 + (511 >= 512 ? 1 : 0) = 1, and 1536 bytes give
  // 2.
  uint64_t k = size / 1024 + (size % 1024 >= 512 ? 1 : 0);
  // A non-empty file under 512 bytes still shows as 1 KB.
  if (k == 0) k = 1;
  return locale.toString(static_cast<qulonglong>(k)) + QStringLiteral(" KB ");
}

std::vector<ReportFileEntry> CollectReportFiles(const QString& folder, const QLocale& locale) {
  std::vector<ReportFileEntry> files;
  for (const OfferedFile& offered : kOffered) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(offered.name);
    const uint64_t size = ReadableSize(path);
    // A size of 0 also covers a missing, unreadable or non-regular file, so such files are left
    // out.
    if (size == 0) continue;
    files.push_back({path, QString::fromLatin1(offered.description), ReportSizeText(size, locale),
                     QString::fromLatin1(offered.type)});
  }
  return files;
}
