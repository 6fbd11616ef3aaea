/*
 * Finds the executable's own path and the folders for lock files and saved state, choosing among
 * absolute XDG variables, HOME and fixed fallbacks. StateFolder creates its folder on every call.
 */
#include "platform/Folders.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

bool IsWritableFolder(const std::string& path) {
  struct stat st {};
  // Both write and search permission are needed to create files inside the folder.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::access(path.c_str(), W_OK | X_OK) == 0;
}

// Absolute values only: relative ones are invalid for the XDG variables.
std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return {};
  return value;
}

void MakeFolders(const std::string& path) {
  // Each prefix ending before a slash, and then the full path, is made in turn: "/a/b" makes "/a"
  // then "/a/b". The first failure other than EEXIST stops the loop.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
  }
}

}  // namespace

std::string ExecutablePath() {
  char buf[PATH_MAX];
  // readlink adds no terminator, so the length it returns bounds the copy.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

std::string ExecutableFolder() {
  std::string path = ExecutablePath();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // An executable directly under the root gives "/" rather than an empty string.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string RuntimeFolder() {
  std::string xdg = AbsoluteEnv("XDG_RUNTIME_DIR");
  if (IsWritableFolder(xdg)) return xdg;
  if (IsWritableFolder("/run/lock")) return "/run/lock";
  return "/tmp";
}

std::string StateFolder() {
  std::string state = AbsoluteEnv("XDG_STATE_HOME");
  if (state.empty()) {
    std::string home = AbsoluteEnv("HOME");
    state = (home.empty() ? std::string("/tmp") : home) + "/.local/state";
  }
  std::string folder = state + "/quillmark";
  MakeFolders(folder);
  return folder;
}

std::string StatePath(const std::string& fileName) { return StateFolder() + "/" + fileName; }
