// Temporary files a recovery run left behind when it was killed before it
// could remove them (".quillmark-PID-N.part", see UniqueNames.h).
#pragma once

#include <cstddef>
#include <string>

// Whether name is one of our temporary names; *pid gets the PID in it.
bool ParseTemporaryName(const std::string& name, long* pid);

// Removes, in target and the folders below it (on the same file system,
// never through a symbolic link, at most kLeftoverDepth levels down), the
// regular files with our temporary names whose process is no longer
// running. Returns how many were removed.
constexpr int kLeftoverDepth = 16;
size_t RemoveLeftoverParts(const std::string& target);
