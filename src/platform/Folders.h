// Where the program keeps its files.
#pragma once

#include <string>

// The full path of the running executable ("" when it cannot be read).
std::string ExecutablePath();
std::string ExecutableFolder();

// The folder for lock files: $XDG_RUNTIME_DIR, else /run/lock, else /tmp.
std::string RuntimeFolder();

// The folder for the files the program keeps of its runs (log, crash
// dumps, error reports): $XDG_STATE_HOME/quillmark (by default
// ~/.local/state/quillmark), created when missing. An installed program's
// own folder is not the user's to write in.
std::string StateFolder();
std::string StatePath(const std::string& fileName);
