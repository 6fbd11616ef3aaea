/*
 * Looks up what a file's type is called and which icon shows it, using the shared MIME database
 * and the current icon theme. ShellTypeName and ShellFileIcon both go through MimeOfExtension,
 * which asks the database about a made-up file name. Each keeps its own function-local hash of
 * results, keyed by lower-cased extension with a leading "/" for folders. The hashes are never
 * emptied, so each extension is looked up once per process.
 */
#include "ui/browser/ShellFileInfo.h"

#include <QDir>
#include <QFileIconProvider>
#include <QHash>
#include <QMimeDatabase>

namespace {

// Offscreen and minimal sessions name no icon theme; the desktop's default
// theme is used there when it is installed.
void EnsureIconTheme() {
  // The static's initializer runs once per process, so the theme is checked and set at most once,
  // on the first icon request.
  static const bool done = [] {
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
      if (QDir(QStringLiteral("/usr/share/icons/Adwaita")).exists()) QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    return true;
  }();
  (void)done;
}

QMimeType MimeOfExtension(const QString& extension) {
  static const QMimeDatabase db;
  if (extension.isEmpty()) return {};
  // The database matches by file-name pattern, so "file." plus the extension stands in for any
  // file of that type. When several types match, the first is taken; an empty list gives an
  // invalid type.
  const QList<QMimeType> types = db.mimeTypesForFileName(QStringLiteral("file.") + extension);
  return types.isEmpty() ? QMimeType() : types.front();
}

}  // namespace

QString FileExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot + 1);
}

QString ShellTypeName(const QString& extension, bool folder) {
  static QHash<QString, QString> cache;
  // The "/" prefix keeps folder names apart from file names. For example, "JPG" as a file gives
  // key "jpg", and as a folder gives "/jpg".
  const QString key = (folder ? QStringLiteral("/") : QString()) + extension.toLower();
  auto found = cache.constFind(key);
  if (found != cache.constEnd()) return *found;
  QString name;
  if (folder) {
    name = QStringLiteral("File folder");
  } else if (const QMimeType mime = MimeOfExtension(extension); mime.isValid()) {
    name = mime.comment();
    // The comment is capitalized: "plain text document" becomes "Plain text document".
    if (!name.isEmpty()) name[0] = name[0].toUpper();
  } else {
    // As the desktop names a type it does not know.
    name = extension.isEmpty() ? QStringLiteral("File") : extension.toUpper() + QStringLiteral(" File");
  }
  cache.insert(key, name);
  return name;
}

QIcon ShellFileIcon(const QString& name, bool folder) {
  static QHash<QString, QIcon> cache;
  EnsureIconTheme();
  // Unlike ShellTypeName, all folders share the key "/". "A.JPG" and "b.jpg" share the key "jpg"
  // and so one icon.
  const QString key = folder ? QStringLiteral("/") : FileExtension(name).toLower();
  auto found = cache.constFind(key);
  if (found != cache.constEnd()) return *found;
  static const QFileIconProvider provider;
  QIcon icon;
  if (folder) {
    icon = QIcon::fromTheme(QStringLiteral("folder"), provider.icon(QFileIconProvider::Folder));
  } else {
    const QMimeType mime = MimeOfExtension(key);
    // Fallback chain: the type's own icon name, then its generic icon name, then "text-x-generic",
    // then the provider's plain file icon.
    if (mime.isValid()) icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("text-x-generic"), provider.icon(QFileIconProvider::File));
  }
  cache.insert(key, icon);
  return icon;
}
