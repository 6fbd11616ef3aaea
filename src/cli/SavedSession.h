// A saved scan opened by the command line in place of a new scan.
#pragma once

#include <string>

#include "cli/CliOptions.h"
#include "cli/ScanSource.h"
#include "scan/ScanFacts.h"

// Loads options.sessionPath into out's tree and report. With needSource its
// source is opened and checked (a changed one is refused unless --force);
// without, whether the source is there and unchanged is only reported on
// stdout. Returns an exit code; *error says why on failure.
int OpenSession(const CliOptions& options, bool needSource, ScannedSource* out, qm::ScanFacts* facts,
                std::string* error);
