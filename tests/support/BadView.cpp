/*
 * Sets up a failing view of a disk image. The constructor checks for /dev/fuse and python fusepy,
 * then forks a child that runs the badview tool, which serves the image as mnt/disk.img inside a
 * temporary directory. It polls for that file for up to 10 s. If the file never appears,
 * skipReason_ is set and the view is torn down. Unmount, run again by the destructor, unmounts the
 * view and reaps the child.
 */
#include "BadView.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace qmtest {

BadView::BadView(const std::string& image, const std::string& ranges, int delayMs) {
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    skipReason_ = "no /dev/fuse here";
    return;
  }
  if (RunCommand("/usr/bin/python3 -c 'import fusepy' 2>/dev/null") != 0) {
    skipReason_ = "python3-fusepy is not installed";
    return;
  }
  mount_ = (dir_.path() / "mnt").string();
  std::filesystem::create_directory(mount_);
  const std::string tool = SourceDir() + "/tests/fixtures/tools/badview.py";
  const std::string delay = std::to_string(delayMs);
  pid_ = fork();
  if (pid_ == 0) {
    std::vector<const char*> argv{"/usr/bin/python3", tool.c_str(), image.c_str(), mount_.c_str(),
                                  ranges.empty() ? "0:0" : ranges.c_str(), "--sectors"};
    if (delayMs > 0) {
      argv.push_back("--delay");
      argv.push_back(delay.c_str());
    }
    argv.push_back(nullptr);
    execv(argv[0], const_cast<char* const*>(argv.data()));
    // _exit ends the child without running the test process's exit handlers or destructors.
    _exit(127);
  }
  const std::string file = mount_ + "/disk.img";
  // The poll runs 200 times at 50 ms, 10 s in all. It stops early if the child has already exited.
  for (int i = 0; i < 200; ++i) {
    if (std::filesystem::exists(file)) {
      path_ = file;
      return;
    }
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  skipReason_ = "the FUSE view did not come up";
  Unmount();
}

BadView::~BadView() { Unmount(); }

void BadView::Unmount() {
  if (!mount_.empty()) {
    // fusermount -u is tried first, and umount is the fallback.
    RunCommand("fusermount -u '" + mount_ + "' 2>/dev/null || umount '" + mount_ + "' 2>/dev/null");
  }
  if (pid_ > 0) {
    // Unmounting ends the process; a hung one is ended here.
    for (int i = 0; i < 100; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

}  // namespace qmtest
