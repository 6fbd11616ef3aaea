#include "scan/LeftoverParts.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A PID that ran and has ended.
long EndedPid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

void Touch(const fs::path& p) { std::ofstream(p) << "partial"; }

}  // namespace

TEST(LeftoverParts, OnlyOurNamesWithTheirPid) {
  long pid = 0;
  EXPECT_TRUE(ParseTemporaryName(".quillmark-4242-17.part", &pid));
  EXPECT_EQ(pid, 4242);
  for (const char* other : {".quillmark-4242.part", ".quillmark--1.part", ".quillmark-x-1.part", "quillmark-1-1.part",
                            ".quillmark-1-1.partial", ".quillmark-0-1.part", ".quillmark-12345678901-1.part",
                            ".quillmark-1-1.part.jpg", ".quillmark-1-.part"}) {
    EXPECT_FALSE(ParseTemporaryName(other, &pid)) << other;
  }
}

// What a killed run left in the folders it made goes; the files of running
// processes, files of other names and what lies behind a link stay.
TEST(LeftoverParts, RemovesOnlyTheFilesOfEndedRuns) {
  qmtest::TempDir target;
  qmtest::TempDir elsewhere;
  const long ended = EndedPid();
  const std::string dead = ".quillmark-" + std::to_string(ended) + "-3.part";
  const std::string alive = ".quillmark-" + std::to_string(getppid()) + "-1.part";
  const fs::path deep = target.path() / "1 FAT32" / "DCIM" / "100CANON";
  fs::create_directories(deep);
  for (const fs::path& p : {target.path() / dead, deep / dead, deep / alive, deep / "IMG_0001.JPG",
                            deep / ".quillmark-notes.part", elsewhere.path() / dead}) {
    Touch(p);
  }
  fs::create_directory(target.path() / "1 FAT32" / dead.c_str());  // a folder of that name is no leftover
  fs::create_directory_symlink(elsewhere.path(), target.path() / "link");

  EXPECT_EQ(RemoveLeftoverParts(target.str()), 2u);
  EXPECT_FALSE(fs::exists(target.path() / dead));
  EXPECT_FALSE(fs::exists(deep / dead));
  EXPECT_TRUE(fs::exists(deep / alive));
  EXPECT_TRUE(fs::exists(deep / "IMG_0001.JPG"));
  EXPECT_TRUE(fs::exists(deep / ".quillmark-notes.part"));
  EXPECT_TRUE(fs::exists(target.path() / "1 FAT32" / dead));
  EXPECT_TRUE(fs::exists(elsewhere.path() / dead));
  EXPECT_EQ(RemoveLeftoverParts((target.path() / "missing").string()), 0u);
}
