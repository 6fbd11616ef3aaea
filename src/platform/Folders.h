// Where the program keeps its files.
#pragma once

#include <string>

// The full path of the running executable ("" when it cannot be read).
std::string ExecutablePath();
std::string ExecutableFolder();

// The folder for lock files: $XDG_RUNTIME_DIR, else /run/lock, else /tmp.
std::string RuntimeFolder();

// The folder for the files the program keeps "beside the executable" (log,
// crash dumps, error reports): the executable's folder when it can be
// written to and is not one installed programs share (under /usr, /bin,
// /sbin), else $XDG_STATE_HOME/quillmark (by default
// ~/.local/state/quillmark), created when missing.
std::string BesideExecutableFolder();
std::string BesideExecutablePath(const std::string& fileName);

// The same rule for a given executable folder.
std::string FilesFolderFor(const std::string& exeFolder);
