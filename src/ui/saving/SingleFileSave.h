// The one-file road after the user chose where the file goes: the target
// checks, the one-file dialog, and either "Recover completed!" (or, for a
// file with unreadable parts, how many bytes are zeros) or no new file at
// all: an aborted or failed write never reaches the path.
#pragma once

#include <QString>

#include "ui/saving/SaveTargetChecks.h"

// True when the file was written to path.
bool SaveSingleFile(QWidget* parent, const SaveSource& source, CFileNode* node, const QString& path);
