// The yardsticks of the whole-card benchmarks: `cat` of a card image (a
// plain read) and `cp` of it beside itself (a plain copy), run as the
// commands they are, in the same run as what they are compared with.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct Times {
  double wall = 0;  // seconds
  double cpu = 0;   // user and system seconds
};

inline double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

inline double CpuOfSelf() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// Runs argv with its output thrown away; false when it failed.
inline bool RunTimed(const std::vector<std::string>& argv, Times* out) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  out->wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out->cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The best of rounds runs (least wall time) of `cat image` and of `cp image`
// into folder, each copy removed and written back before the next step.
inline bool TimePeers(const std::string& image, const std::string& folder, int rounds, Times* cat, Times* cp) {
  const std::string copy = (std::filesystem::path(folder) / "cp-of-card.img").string();
  Times warm;
  if (!RunTimed({"cat", image}, &warm)) return false;
  cat->wall = cp->wall = 1e30;
  for (int r = 0; r < rounds; ++r) {
    Times t;
    if (!RunTimed({"cat", image}, &t)) return false;
    if (t.wall < cat->wall) *cat = t;
    if (!RunTimed({"cp", image, copy}, &t)) return false;
    if (t.wall < cp->wall) *cp = t;
    std::filesystem::remove(copy);
    sync();
  }
  return true;
}

// A new empty folder beside path, on the same file system; empty on failure.
inline std::string FolderBeside(const std::string& path) {
  std::string pattern =
      (std::filesystem::absolute(path).parent_path() / ".quillmark-bench-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

inline std::string LoadText() {
  double load[3] = {};
  char text[64] = "load unknown";
  if (getloadavg(load, 3) == 3) std::snprintf(text, sizeof text, "load %.2f %.2f %.2f", load[0], load[1], load[2]);
  return text;
}

}  // namespace bench
