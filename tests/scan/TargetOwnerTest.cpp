// Saved files and folders go to the user who started the program through
// pkexec or sudo. The tests run as root, so a made-up user id can be
// given and checked (skipped otherwise).
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "HandTree.h"
#include "PatternDev.h"
#include "TestSupport.h"
#include "scan/RecoverCheckedTree.h"
#include "scan/RecoveryJob.h"
#include "scan/TargetOwner.h"

namespace fs = std::filesystem;
using namespace handtree;

namespace {

// Sets (or, with nullopt, removes) the invoking-user variables while it
// lives; the old values come back after.
class InvokerEnvironment {
public:
  InvokerEnvironment(std::optional<std::string> pkexecUid, std::optional<std::string> sudoUid,
                     std::optional<std::string> sudoGid) {
    Set("PKEXEC_UID", pkexecUid);
    Set("SUDO_UID", sudoUid);
    Set("SUDO_GID", sudoGid);
  }
  ~InvokerEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

private:
  void Set(const char* name, const std::optional<std::string>& value) {
    const char* old = getenv(name);
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace

TEST(TargetOwner, TheInvokingUserComesFromPkexecOrSudo) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const struct {
    const char* name;
    std::optional<std::string> pkexec, sudoUid, sudoGid;
    bool known;
    uid_t uid;
    gid_t gid;
  } cases[] = {
      {"neither", std::nullopt, std::nullopt, std::nullopt, false, 0, 0},
      {"sudo", std::nullopt, "12345", "23456", true, 12345, 23456},
      // pkexec names no group: the user's own from the password database.
      {"pkexec", "65534", std::nullopt, std::nullopt, true, 65534, getpwnam("nobody") ? getpwnam("nobody")->pw_gid : 0},
      {"pkexec first", "65534", "12345", "23456", true, 65534, getpwnam("nobody") ? getpwnam("nobody")->pw_gid : 0},
      {"pkexec user unknown", "12345", std::nullopt, std::nullopt, false, 0, 0},
      {"sudo from root", std::nullopt, "0", "0", false, 0, 0},
      {"not a number", std::nullopt, "12345x", "23456", false, 0, 0},
      {"negative", std::nullopt, "-1", "23456", false, 0, 0},
      {"empty", std::nullopt, "", "", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InvokerEnvironment environment(c.pkexec, c.sudoUid, c.sudoGid);
    const qm::InvokingUser user = qm::InvokingUserNow();
    EXPECT_EQ(user.known, c.known);
    if (!user.known || !c.known) continue;
    EXPECT_EQ(user.uid, c.uid);
    EXPECT_EQ(user.gid, c.gid);
  }
}

// Every folder and file the run creates is the invoking user's; the folder
// the user chose stays as it was. Without sudo everything stays root's.
TEST(TargetOwner, SavedFoldersAndFilesBelongToTheSudoUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  qmtest::CPatternDev device(4096);
  std::unique_ptr<CFileSystemNode> root(FileSystemRoot(L"1 FAT32", 0, 1, 1));
  CFileNode* dcim = Folder(root.get(), L"DCIM");
  CFileNode* camera = Folder(dcim, L"100CANON");
  File(camera, L"IMG_0001.JPG", 2048, FatRuns("10-13"));
  File(root.get(), L"notes.txt", 700, FatRuns("20-21"));

  for (const bool sudo : {true, false}) {
    SCOPED_TRACE(sudo ? "sudo" : "root");
    InvokerEnvironment environment(std::nullopt, sudo ? std::optional<std::string>("12345") : std::nullopt,
                                   sudo ? std::optional<std::string>("23456") : std::nullopt);
    qmtest::TempDir target;
    RecoveryJob job;
    job.device = &device;
    ASSERT_EQ(RecoverCheckedTree(job, root.get(), target.str()), 1);
    ASSERT_EQ(job.Count(FILE_COMPLETE), 2u);
    const uid_t uid = sudo ? 12345 : 0;
    const gid_t gid = sudo ? 23456 : 0;
    int seen = 0;
    for (const auto& entry : fs::recursive_directory_iterator(job.createdFolder)) {
      SCOPED_TRACE(entry.path().string());
      struct stat st {};
      ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, uid);
      EXPECT_EQ(st.st_gid, gid);
      ++seen;
    }
    EXPECT_EQ(seen, 4);  // DCIM, 100CANON and the two files
    struct stat top {};
    ASSERT_EQ(stat(job.createdFolder.c_str(), &top), 0);
    EXPECT_EQ(top.st_uid, uid);
    ASSERT_EQ(stat(target.str().c_str(), &top), 0);
    EXPECT_EQ(top.st_uid, 0u);
  }
}
