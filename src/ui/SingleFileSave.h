// The one-file road after the user chose where the file goes: the target
// checks, the one-file dialog, and either "Recover completed!" or no file
// at all (an aborted or failed write is deleted).
#pragma once

#include <QString>

#include "ui/SaveTargetChecks.h"

// True when the file was written to path.
bool SaveSingleFile(QWidget* parent, const SaveSource& source, CFileNode* node, const QString& path);
