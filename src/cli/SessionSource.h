// The source of a saved scan, opened again: the one named with --source, or
// the device or image the scan was made from, checked against what the
// saved scan remembers of it.
#pragma once

#include <string>
#include <vector>

#include "cli/ScanSource.h"
#include "scan/SourceIdentity.h"

// Opens named (a number from "devices", a device node or an image), or the
// saved path when named is empty. A disk that holds the scanned partition
// is narrowed to it by the partition's saved place. Returns an exit code;
// on EXIT_DEVICE_OR_TARGET *error says why.
int OpenSavedSource(const qm::SourceIdentity& saved, const std::string& named, ScannedSource* out,
                    std::string* error);

// How the opened source differs from the one that was scanned; empty when
// it is the same.
std::vector<std::wstring> DifferencesFrom(const qm::SourceIdentity& saved, const ScannedSource& source);
