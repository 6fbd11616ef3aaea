#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs quillmark-recover with args (a shell fragment) and collects both
// streams.
Outcome Recover(const std::string& args) {
  qmtest::TempDir io;
  const std::string errFile = (io.path() / "err").string();
  Outcome r;
  r.code = qmtest::RunCommand(std::string(QM_RECOVER_BIN) + " " + args + " 2>" + errFile, &r.out);
  std::ifstream in(errFile);
  r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

size_t FilesBelow(const fs::path& dir) {
  size_t n = 0;
  for (auto& e : fs::recursive_directory_iterator(dir)) n += e.is_regular_file();
  return n;
}

// A loop device over an image, detached (and unmounted) in every path.
class LoopDevice {
public:
  explicit LoopDevice(const std::string& image, bool readOnly) {
    qmtest::RunCommand(std::string("losetup -f --show ") + (readOnly ? "-r " : "") + "'" + image + "' 2>/dev/null",
                       &node_);
    while (!node_.empty() && node_.back() == '\n') node_.pop_back();
  }
  ~LoopDevice() {
    if (!mountPoint_.empty()) qmtest::RunCommand("umount '" + mountPoint_ + "' 2>/dev/null");
    if (!node_.empty()) qmtest::RunCommand("losetup -d " + node_ + " 2>/dev/null");
  }
  const std::string& Node() const { return node_; }
  bool Mount(const std::string& where) {
    if (qmtest::RunCommand("mount " + node_ + " '" + where + "' 2>/dev/null") != 0) return false;
    mountPoint_ = where;
    return true;
  }

private:
  std::string node_;
  std::string mountPoint_;
};

}  // namespace

TEST(CliRun, ScanListsAndRecoverSavesWithoutOverwriting) {
  QM_FIXTURE(image, "scan_raw_only");
  qmtest::TempDir work;
  const std::string json = (work.path() / "scan.json").string();
  Outcome scan = Recover("scan '" + image + "' --list --json '" + json + "'");
  EXPECT_EQ(scan.code, 0) << scan.err;
  EXPECT_NE(scan.out.find("Raw Files/"), std::string::npos) << scan.out;
  EXPECT_NE(scan.out.find("FILE001.JPG"), std::string::npos) << scan.out;
  std::ifstream in(json);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"path\": \"Raw Files/"), std::string::npos) << text;

  const fs::path target = work.path() / "out";
  Outcome first = Recover("recover '" + image + "' --to '" + target.string() + "'");
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_NE(first.out.find("Saved 4 of 4 files"), std::string::npos) << first.out;
  Outcome second = Recover("recover '" + image + "' --to '" + target.string() + "' --type png");
  EXPECT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(FilesBelow(target / "Raw Files"), 4u);
  EXPECT_EQ(FilesBelow(target / "Raw Files_000"), 1u);
}

TEST(CliRun, ErrorsAreOneLineWithTheirExitCodes) {
  QM_FIXTURE(image, "scan_raw_only");
  qmtest::TempDir work;
  struct Case {
    std::string args;
    int code;
    std::string says;
  };
  const Case cases[] = {
      {"", 2, "a command is needed"},
      {"recover '" + image + "'", 2, "needs --to"},
      {"scan /no/such/card.img", 3, "cannot open /no/such/card.img"},
      {"scan /dev/null", 3, "is neither a disk image nor a block device"},
      {"recover '" + image + "' --to /proc/self/recovered", 3, "is not a folder that can be created"},
      {"recover '" + image + "' --to '" + work.str() + "' --name 'nothing*'", 1, ""},
      {"recover '" + image + "' --to '" + work.str() + "' --name 'a/b'", 2, "--name"},
  };
  for (const Case& c : cases) {
    Outcome r = Recover(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_TRUE(fs::is_empty(work.path()));
}

TEST(CliRun, LoopDeviceAndTargetOnTheScannedDisk) {
  if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  QM_FIXTURE(image, "scan_raw_only");
  qmtest::TempDir work;
  {
    LoopDevice loop(image, true);
    if (loop.Node().empty()) GTEST_SKIP() << "no free loop device";
    Outcome r = Recover("recover " + loop.Node() + " --to '" + (work.path() / "fromloop").string() + "'");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(FilesBelow(work.path() / "fromloop"), 4u);
  }
  // An ext4 volume holding a photo: saving into its own mount is refused
  // unless forced.
  const std::string ext4 = (work.path() / "ext4.img").string();
  const std::string photo = (qmtest::FixtureDir(image) / "orig/a.jpg").string();
  if (qmtest::RunCommand("truncate -s 16M '" + ext4 + "' && mkfs.ext4 -q -F '" + ext4 + "' 2>/dev/null") != 0) {
    GTEST_SKIP() << "mkfs.ext4 is missing";
  }
  LoopDevice loop(ext4, false);
  const fs::path mnt = work.path() / "mnt";
  fs::create_directory(mnt);
  if (loop.Node().empty() || !loop.Mount(mnt.string())) GTEST_SKIP() << "cannot mount an ext4 loop device here";
  fs::copy_file(photo, mnt / "a.jpg");
  qmtest::RunCommand("sync");
  Outcome refused = Recover("recover " + loop.Node() + " --to '" + (mnt / "saved").string() + "'");
  EXPECT_EQ(refused.code, 3) << refused.out << refused.err;
  EXPECT_NE(refused.err.find("is on the disk being recovered"), std::string::npos) << refused.err;
  Outcome forced = Recover("recover " + loop.Node() + " --to '" + (mnt / "saved").string() + "' --force");
  EXPECT_EQ(forced.code, 0) << forced.out << forced.err;
}
