// What the desktop says about a file name: the type's name and icon, from
// the shared MIME database and the icon theme. Both are cached per
// extension.
#pragma once

#include <QIcon>
#include <QString>

// The text after the last "." of name; "" when there is none.
QString FileExtension(const QString& name);
// The desktop's name of the type of files with this extension ("JPEG image"),
// or of folders.
QString ShellTypeName(const QString& extension, bool folder);
// The desktop's icon for a file with this name, or for a folder.
QIcon ShellFileIcon(const QString& name, bool folder);
