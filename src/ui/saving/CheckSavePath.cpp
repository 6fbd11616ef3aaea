/*
 * Runs a target folder path through text checks first and file-system checks after, returning the
 * first failing code, and maps each code to a message number and icon for ShowSavePathMessage.
 */
#include "ui/saving/CheckSavePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QMessageBox>
#include <cerrno>

#include "ui/widgets/UiText.h"

namespace {

// Counted in UTF-16 units of the path as given, before any slash is added.
constexpr int kMaxPathLength = 245;

bool HasForbiddenCharacter(const QString& path) {
  static const QString kForbidden = QStringLiteral("*?:\"<>|\\");
  for (QChar c : path) {
    // Control characters below 0x20 are refused as well as the listed ones.
    if (kForbidden.contains(c) || c.unicode() < 0x20) return true;
  }
  return false;
}

int VolumeCode(const std::string& folder) {
  struct statvfs volume {};
  if (statvfs(folder.c_str(), &volume) != 0) {
    // An errno not listed returns OK here and leaves the decision to the later stat and write
    // tests.
    switch (errno) {
      case ENOMEDIUM: return SAVE_PATH_NO_MEDIUM;
      case ENOENT:
      case ENOTDIR: return SAVE_PATH_NO_DRIVE;
      case ENAMETOOLONG: return SAVE_PATH_BAD;
      case EIO:
      case EAGAIN:
      case ENXIO: return SAVE_PATH_NOT_READY;
      default: return SAVE_PATH_OK;
    }
  }
  // A volume mounted read-only is refused even when the folder's own permissions would allow
  // writing.
  if (volume.f_flag & ST_RDONLY) return SAVE_PATH_NOT_WRITABLE;
  return SAVE_PATH_OK;
}

// Asked without writing: nothing is created on a target before every
// check has passed, since the target may yet turn out to be the card.
bool WriteTest(const std::string& folder) { return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0; }

struct Message {
  int text;
  QMessageBox::Icon icon;
};

Message MessageOf(int code) {
  switch (code) {
    // The numbers are text numbers for UiText; every code not listed, SAVE_PATH_OK included, gets
    // the last one with a warning icon.
    case SAVE_PATH_NO_MEDIUM: return {335, QMessageBox::Information};
    case SAVE_PATH_NO_DRIVE: return {336, QMessageBox::Information};
    case SAVE_PATH_NOT_FORMATTED: return {337, QMessageBox::Information};
    case SAVE_PATH_BAD:
    case SAVE_PATH_NOT_LOCAL: return {338, QMessageBox::Warning};
    case SAVE_PATH_NOT_READY: return {340, QMessageBox::Information};
    case SAVE_PATH_NOT_WRITABLE: return {341, QMessageBox::Information};
    case SAVE_PATH_BAD_SYMBOL: return {344, QMessageBox::Warning};
    case SAVE_PATH_TOO_LONG: return {345, QMessageBox::Information};
    case SAVE_PATH_EMPTY: return {346, QMessageBox::Information};
    default: return {347, QMessageBox::Warning};
  }
}

}  // namespace

int CheckSavePath(const QString& given) {
  if (given.size() > kMaxPathLength) return SAVE_PATH_TOO_LONG;
  if (given.isEmpty()) return SAVE_PATH_EMPTY;
  // A lone character such as "/" is refused.
  if (given.size() < 2) return SAVE_PATH_BAD;
  QString path = given;
  // The trailing slash lets the "/." test catch a hidden last component: "/home/u/.cache" becomes
  // "/home/u/.cache/" and is refused.
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  // Hidden folders, "." and "..": the saved files would be out of sight or
  // somewhere else than the path says.
  if (path.contains(QStringLiteral("/."))) return SAVE_PATH_BAD;
  if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QStringLiteral("//"))) return SAVE_PATH_NOT_LOCAL;
  if (HasForbiddenCharacter(path)) return SAVE_PATH_BAD_SYMBOL;

  const std::string folder = path.toStdString();
  if (const int code = VolumeCode(folder); code != SAVE_PATH_OK) return code;
  struct stat info {};
  // Reaching here means the volume answered; a path that is missing or is not a folder still
  // counts as no drive.
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return SAVE_PATH_NO_DRIVE;
  return WriteTest(folder) ? SAVE_PATH_OK : SAVE_PATH_NOT_WRITABLE;
}

void ShowSavePathMessage(QWidget* parent, int code) {
  const Message m = MessageOf(code);
  QMessageBox box(m.icon, ProductName(), UiText(m.text), QMessageBox::Ok, parent);
  box.exec();
}
