/*
 * Runs the recovery program end to end on fixture disk images and checks what a user sees: exit
 * codes, lines on standard output and standard error, the --json report, and the files left on the
 * target, compared by SHA-256 or byte for byte with the fixtures' originals. Each run goes through
 * Recover, which hands back the exit code and both output streams. Loop devices, a sector-failing
 * FUSE view and a small tmpfs are wrapped in classes whose destructors undo them, so a failed
 * expectation still tears them down; tests needing root, /dev/fuse or an outside tool skip where
 * these are missing.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RecoverRun.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

using clitest::Outcome;
using clitest::Recover;

// Counts regular files at any depth, directories excluded; the iterator throws if dir does not
// exist, so a recovery that created nothing fails with an exception rather than a count of 0.
size_t FilesBelow(const fs::path& dir) {
  size_t n = 0;
  for (auto& e : fs::recursive_directory_iterator(dir)) n += e.is_regular_file();
  return n;
}

// A loop device over an image, detached (and unmounted) in every path.
class LoopDevice {
public:
  // losetup -f --show picks a free device and prints its node; the trailing newline is stripped so
  // the node can be pasted into later commands, and tests treat an empty node as no device to be
  // had.
  explicit LoopDevice(const std::string& image, bool readOnly) {
    qmtest::RunCommand(std::string("losetup -f --show ") + (readOnly ? "-r " : "") + "'" + image + "' 2>/dev/null",
                       &node_);
    while (!node_.empty() && node_.back() == '\n') node_.pop_back();
  }
  // Unmounting comes first so that the device is no longer in use when it is detached.
  ~LoopDevice() {
    if (!mountPoint_.empty()) qmtest::RunCommand("umount '" + mountPoint_ + "' 2>/dev/null");
    if (!node_.empty()) qmtest::RunCommand("losetup -d " + node_ + " 2>/dev/null");
  }
  const std::string& Node() const { return node_; }
  // mountPoint_ is set only after a successful mount, so the destructor never unmounts a path this
  // object did not mount.
  bool Mount(const std::string& where) {
    if (qmtest::RunCommand("mount " + node_ + " '" + where + "' 2>/dev/null") != 0) return false;
    mountPoint_ = where;
    return true;
  }

private:
  std::string node_;
  std::string mountPoint_;
};

// Every file below the folders recovery made in target, by its path below
// that folder ("1 FAT32/DCIM/x.jpg" gives "DCIM/x.jpg"), with its SHA-256.
std::map<std::string, std::string> RecoveredByPath(const fs::path& target) {
  std::map<std::string, std::string> out;
  // Only directories directly inside target are walked; a report or other loose file beside them
  // is skipped.
  for (auto& top : fs::directory_iterator(target)) {
    if (!top.is_directory()) continue;
    for (auto& e : fs::recursive_directory_iterator(top.path())) {
      // Keys are relative to the top folder, so trees saved under different volume folders are
      // compared by their inner paths alone.
      if (e.is_regular_file()) out[fs::relative(e.path(), top.path()).string()] = qmtest::Sha256OfFile(e.path().string());
    }
  }
  return out;
}

// Runs quillmark-recover with args on a terminal of its own, so that it
// shows its progress line, and presses Ctrl-C once saving has begun. Its
// standard output goes to outFile; returns its exit code.
int RecoverWithCtrlC(const std::vector<std::string>& args, const std::string& outFile, std::string* terminal) {
  // forkpty gives the child a fresh pseudo-terminal for its standard streams; standard output is
  // then moved to outFile, so the master end sees only what else reaches the terminal, and that is
  // where the Saving: progress text is looked for.
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return -1;
  if (pid == 0) {
    const int fd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDOUT_FILENO);
    // Behind this test on a busy machine, so that the key press lands while
    // files are still being written.
    setpriority(PRIO_PROCESS, 0, 19);
    std::vector<char*> argv{const_cast<char*>(QM_RECOVER_BIN)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(QM_RECOVER_BIN, argv.data());
    // Reached only if execv fails; _exit keeps the child from running the test process's exit
    // handlers.
    _exit(127);
  }
  bool pressed = false;
  char buffer[4096];
  for (;;) {
    // Once the child has exited and the terminal closes, read returns 0 or an error and the loop
    // ends; everything read is kept for the failure message.
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    terminal->append(buffer, static_cast<size_t>(n));
    // The search runs over all text gathered so far, since Saving: may arrive split across reads;
    // the signal is sent only once.
    if (!pressed && terminal->find("Saving:") != std::string::npos) {
      kill(pid, SIGINT);
      pressed = true;
    }
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  // A normal exit gives its code (130 is expected after Ctrl-C); death by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A read-only FUSE view of an image whose reads fail with EIO in the given
// sector ranges (tests/fixtures/tools/badview.py), unmounted in every path.
class BadView {
public:
  // Each missing prerequisite leaves a reason in skip_ and returns before forking, so pid_ stays
  // -1 and the destructor does nothing.
  BadView(const std::string& image, const std::string& ranges, const fs::path& mountPoint) : mount_(mountPoint) {
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
      skip_ = "no /dev/fuse here";
      return;
    }
    if (qmtest::RunCommand("/usr/bin/python3 -c 'import fusepy' 2>/dev/null") != 0) {
      skip_ = "python3-fusepy is not installed";
      return;
    }
    fs::create_directories(mount_);
    const std::string script = qmtest::SourceDir() + "/tests/fixtures/tools/badview.py";
    // The child runs the view script with the image, the mount point and the bad ranges counted in
    // sectors, with its standard error silenced.
    pid_ = fork();
    if (pid_ == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      execl("/usr/bin/python3", "python3", script.c_str(), image.c_str(), mount_.c_str(), ranges.c_str(), "--sectors",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Waits up to 200 × 50 ms = 10 seconds for the view's disk.img to appear, which is the sign
    // the mount is up.
    for (int i = 0; i < 200 && !fs::exists(mount_ / "disk.img"); ++i) usleep(50000);
    if (!fs::exists(mount_ / "disk.img")) skip_ = "the FUSE view did not come up";
  }
  ~BadView() {
    if (pid_ <= 0) return;
    // A clean FUSE unmount ends the script by itself; if it fails, a lazy unmount and SIGTERM
    // follow so that waitpid below cannot block forever.
    if (qmtest::RunCommand("fusermount -u '" + mount_.string() + "' 2>/dev/null") != 0) {
      qmtest::RunCommand("umount -l '" + mount_.string() + "' 2>/dev/null");
      kill(pid_, SIGTERM);
    }
    waitpid(pid_, nullptr, 0);
  }
  bool ok() const { return skip_.empty(); }
  const std::string& skipReason() const { return skip_; }
  std::string image() const { return (mount_ / "disk.img").string(); }

private:
  fs::path mount_;
  pid_t pid_ = -1;
  std::string skip_;
};

// A small tmpfs, unmounted when it goes; ok() is false where none can be
// mounted (not root).
class SmallTmpfs {
public:
  // The mount is tried only when running as root; the directory is created either way, so a test
  // that skips still finds a plain folder there.
  SmallTmpfs(const fs::path& point, const std::string& size) : point_(point) {
    fs::create_directories(point_);
    mounted_ = geteuid() == 0 && qmtest::RunCommand("mount -t tmpfs -o size=" + size + " qm_small '" +
                                                    point_.string() + "' 2>/dev/null") == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) qmtest::RunCommand("umount '" + point_.string() + "'");
  }
  bool ok() const { return mounted_; }

private:
  fs::path point_;
  bool mounted_ = false;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A text as the report writes it into JSON.
std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

// One file of a --json report of a recovery.
struct SavedFile {
  uint64_t size = 0;      // as the tree gives it
  std::string outcome;    // "complete", "damaged", "failed", or "" when not saved
  std::string savedAs;    // empty when nothing was saved
  std::string line;
};

std::vector<SavedFile> SavedFiles(const std::string& json) {
  // Each file entry is expected on one line starting with {"path": ; the three fields are pulled
  // from that line independently, so a missing one keeps its default, and saved_as is captured
  // with its JSON escapes still in place.
  static const std::regex kSize("\"size\": ([0-9]+)");
  static const std::regex kOutcome("\"outcome\": \"([a-z]+)\"");
  static const std::regex kSavedAs("\"saved_as\": \"((?:[^\"\\\\]|\\\\.)*)\"");
  std::vector<SavedFile> out;
  std::istringstream lines(ReadText(json));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("{\"path\": ") == std::string::npos) continue;
    SavedFile f;
    f.line = line;
    std::smatch m;
    if (std::regex_search(line, m, kSize)) f.size = std::stoull(m[1]);
    if (std::regex_search(line, m, kOutcome)) f.outcome = m[1];
    if (std::regex_search(line, m, kSavedAs)) f.savedAs = m[1];
    out.push_back(f);
  }
  return out;
}

// Every file a recovery saved stands on the target with the size it was
// reported with: a complete one with the size the tree gives.
void ExpectSavedSizes(const std::string& json) {
  // Entries with no saved_as are skipped; a complete file must match the reported size exactly,
  // while a damaged or failed one may be shorter but never longer.
  for (const SavedFile& f : SavedFiles(json)) {
    if (f.savedAs.empty()) continue;
    std::error_code ec;
    const uint64_t onDisk = fs::file_size(f.savedAs, ec);
    EXPECT_FALSE(ec) << f.line;
    if (f.outcome == "complete") {
      EXPECT_EQ(onDisk, f.size) << f.line;
    } else {
      EXPECT_LE(onDisk, f.size) << f.line;
    }
  }
}

// "PATH<TAB>SHA256" lines of a fixture's companion file.
std::vector<std::pair<std::string, std::string>> NamesAndHashes(const fs::path& file) {
  // Everything after the first tab is the hash; lines without a tab are skipped.
  std::vector<std::pair<std::string, std::string>> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) out.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return out;
}

}  // namespace

TEST(CliRun, EveryTreeFixtureComesBackWithItsFoldersAndBytes) {
  struct Case {
    const char* fixture;
    const char* manifest;  // path<TAB>size<TAB>sha256[<TAB>...] per live file
  };
  const Case cases[] = {
      {"fat12_floppy", "live.txt"},
      {"fat16_mbr", "live.txt"},
      {"fat32_card", "live.txt"},
      {"ntfs_healthy", "manifest.txt"},
      {"exfat_intact", "live.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::string skip;
    // A missing fixture counts as a failure here, not a skip, and the loop moves on to the next
    // fixture.
    const std::string image = qmtest::FixturePath(c.fixture, &skip);
    if (image.empty()) {
      ADD_FAILURE() << skip;
      continue;
    }
    qmtest::TempDir work, io;
    const std::string json = (io.path() / "saved.json").string();
    Outcome r = Recover("recover '" + image + "' --to '" + work.str() + "' --json '" + json + "'");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    ExpectSavedSizes(json);
    const auto recovered = RecoveredByPath(work.path());
    std::ifstream manifest(qmtest::FixtureDir(image) / c.manifest);
    std::string line;
    size_t live = 0;
    while (std::getline(manifest, line)) {
      std::istringstream fields(line);
      std::string path, size, sha;
      // Lines with fewer than three tab-separated fields are skipped and not counted, so headers
      // and blank lines do no harm.
      if (!std::getline(fields, path, '\t') || !std::getline(fields, size, '\t') || !std::getline(fields, sha, '\t'))
        continue;
      ++live;
      auto it = recovered.find(path);
      if (it == recovered.end()) {
        ADD_FAILURE() << path << " was not saved under its folders";
        continue;
      }
      EXPECT_EQ(it->second, sha) << path;
    }
    // At least three live files must have been read, so an empty or unreadable manifest cannot
    // pass.
    EXPECT_GE(live, 3u);
  }
}

TEST(CliRun, CraftedLongNamesCannotLeaveTheTarget) {
  QM_FIXTURE(image, "scan_crafted_names");
  qmtest::TempDir work;
  const fs::path target = work.path() / "target";
  Outcome r = Recover("recover '" + image + "' --to '" + target.string() + "'");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  // After the run only target may stand in work; a crafted name that climbed out of it would show
  // up here.
  std::set<std::string> beside;
  for (auto& e : fs::directory_iterator(work.path())) beside.insert(e.path().filename().string());
  EXPECT_EQ(beside, std::set<std::string>{"target"});
  // Each of the three files is saved, inside the target, with its bytes.
  std::multiset<std::string> saved;
  for (auto& e : fs::recursive_directory_iterator(target)) {
    if (e.is_regular_file()) saved.insert(qmtest::Sha256OfFile(e.path().string()));
  }
  // Each original's hash must occur exactly once among the saved files, so a file skipped or saved
  // twice because of its name fails.
  for (const char* name : {"Dotdot1.txt", "Escape1.txt", "Slashy1.txt", "Control1.txt"}) {
    EXPECT_EQ(saved.count(qmtest::Sha256OfFile((qmtest::FixtureDir(image) / "orig" / name).string())), 1u) << name;
  }
  // A name with control characters reaches the terminal escaped.
  Outcome list = Recover("scan '" + image + "' --list");
  EXPECT_EQ(list.code, 0) << list.err;
  // The raw escape and bell bytes must be absent and their \x forms present, so the crafted name
  // cannot clear or ring the terminal.
  EXPECT_EQ(list.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(list.out.find('\x07'), std::string::npos);
  EXPECT_NE(list.out.find("\\x1b[2J\\x07x.txt"), std::string::npos) << list.out;
}

TEST(CliRun, CtrlCWhileSavingKeepsWhatWasWritten) {
  QM_FIXTURE(image, "card_bulk");
  qmtest::TempDir work;
  const fs::path target = work.path() / "out";
  const std::string outFile = (work.path() / "stdout").string();
  std::string terminal;
  const int code = RecoverWithCtrlC({"recover", image, "--to", target.string()}, outFile, &terminal);
  // 130 is the exit code expected after an interrupt.
  EXPECT_EQ(code, 130) << terminal;
  std::ifstream in(outFile);
  const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(out.find("Cancelled after saving"), std::string::npos) << out;
  // What was saved stays, each file whole and equal to its original; the
  // one being written when the key was pressed is gone, as is its
  // temporary file. The count printed is the count on disk.
  const fs::path orig = qmtest::FixtureDir(image) / "orig";
  size_t whole = 0;
  if (fs::exists(target)) {
    for (auto& e : fs::recursive_directory_iterator(target)) {
      if (!e.is_regular_file()) continue;
      // No file name starting with a dot may remain, which rules out a left-over temporary file.
      EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
      // Only files in the BULK folder are counted and compared with the original of the same name.
      if (e.path().parent_path().filename() != "BULK") continue;
      EXPECT_EQ(qmtest::ReadFileBytes(e.path().string()), qmtest::ReadFileBytes((orig / e.path().filename()).string()))
          << e.path();
      ++whole;
    }
  }
  // With six files in all, fewer than six whole ones shows the signal came while saving was under
  // way; the printed count must then equal the count found on disk.
  EXPECT_LT(whole, 6u) << "the key press came after the last file";
  EXPECT_NE(out.find("Cancelled after saving " + std::to_string(whole) + " of 6 files"), std::string::npos) << out;
}

TEST(CliRun, DevicesListsALoopDiskThatScansByItsNumber) {
  if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  QM_FIXTURE(image, "fat32_card");
  LoopDevice loop(image, true);
  if (loop.Node().empty()) GTEST_SKIP() << "no free loop device";
  Outcome devices = Recover("devices");
  EXPECT_EQ(devices.code, 0) << devices.err;
  EXPECT_NE(devices.out.find("Disks:"), std::string::npos) << devices.out;
  EXPECT_NE(devices.out.find("Devices:"), std::string::npos) << devices.out;
  // The loop disk's own line gives its number; its volume is listed with
  // its file system and label.
  std::istringstream lines(devices.out);
  std::string line, number;
  bool volumeListed = false;
  // Each line is read as a number followed by a device node; the first line whose second word is
  // the loop node gives the number to scan by.
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string n, node;
    words >> n >> node;
    if (node == loop.Node() && number.empty()) number = n;
    // The volume line only has to contain the node, FAT32 and the quoted label, wherever they fall
    // on it.
    if (line.find(loop.Node()) != std::string::npos && line.find("FAT32") != std::string::npos &&
        line.find("\"CARD32\"") != std::string::npos) {
      volumeListed = true;
    }
  }
  ASSERT_FALSE(number.empty()) << devices.out;
  EXPECT_TRUE(volumeListed) << devices.out;
  // Scanning by that number must reach the same loop device and list a file from the image.
  Outcome scan = Recover("scan " + number + " --list");
  EXPECT_EQ(scan.code, 0) << scan.err;
  EXPECT_NE(scan.out.find(loop.Node()), std::string::npos) << scan.out;
  EXPECT_NE(scan.out.find("IMG_0001.JPG"), std::string::npos) << scan.out;
}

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
  // The JSON report places carved files under Raw Files as well.
  EXPECT_NE(text.find("\"path\": \"Raw Files/"), std::string::npos) << text;

  const fs::path target = work.path() / "out";
  Outcome first = Recover("recover '" + image + "' --to '" + target.string() + "'");
  EXPECT_EQ(first.code, 0) << first.err;
  // The target starts empty, so all four carved files are saved.
  EXPECT_NE(first.out.find("Saved 4 of 4 files"), std::string::npos) << first.out;
  // The second run goes into the same target: the first run's Raw Files folder keeps its four
  // files, and the one PNG of this run goes into Raw Files_000 instead.
  Outcome second = Recover("recover '" + image + "' --to '" + target.string() + "' --type png");
  EXPECT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(FilesBelow(target / "Raw Files"), 4u);
  EXPECT_EQ(FilesBelow(target / "Raw Files_000"), 1u);
}

// A card with no file system: carved files are listed and saved under the
// names their metadata gives; --sort-by date puts the photos and clips in
// day folders; --since and --until go by the capture date.
TEST(CliRun, CarvedFilesNamedAndSortedByWhatTheyHold) {
  QM_FIXTURE(image, "carved_names");
  qmtest::TempDir work;
  Outcome scan = Recover("scan '" + image + "' --list");
  EXPECT_EQ(scan.code, 0) << scan.err;
  // The listing prints the folder on one line and the file on the next, indented by six spaces.
  EXPECT_NE(scan.out.find("123CANON/\n      IMG_0045.JPG"), std::string::npos) << scan.out;
  EXPECT_NE(scan.out.find("The Quills - First Light.mp3"), std::string::npos) << scan.out;

  const fs::path byDate = work.path() / "by-date";
  Outcome sorted = Recover("recover '" + image + "' --to '" + byDate.string() + "' --sort-by date");
  EXPECT_EQ(sorted.code, 0) << sorted.err << sorted.out;
  const fs::path raw = byDate / "Raw Files";
  // Two photos share the same capture second and camera, so the second one gets (2) after its
  // name.
  for (const char* path : {"2021/2021-07-14/2021-07-14 09-30-05 Canon EOS 80D.jpg",
                           "2021/2021-07-14/2021-07-14 09-30-05 Canon EOS 80D (2).jpg",
                           "2021/2021-07-14/IMG_0045.JPG", "2023/2023-03-04/2023-03-04 05-06-07 Canon EOS R5.heic",
                           "2022/2022-01-02/2022-01-02 03-04-05 Pixel 7.mov", "2022/2022-01-02/2022-01-02 03-04-07.mp4"}) {
    EXPECT_TRUE(fs::is_regular_file(raw / path)) << path;
  }
  // Files without a capture time stay in their type's folder.
  size_t songs = 0;
  for (auto& e : fs::recursive_directory_iterator(raw)) {
    if (e.path().extension() != ".mp3") continue;
    ++songs;
    // Each MP3 must sit exactly one folder below Raw Files, not inside a year folder.
    EXPECT_EQ(e.path().parent_path().parent_path(), raw) << e.path();
  }
  EXPECT_EQ(songs, 3u);
  // The saved clip's modification time must be its capture time, built here as a system-clock
  // (UTC) time and compared as a duration since the clock's epoch.
  EXPECT_EQ(fs::last_write_time(raw / "2022/2022-01-02/2022-01-02 03-04-05 Pixel 7.mov").time_since_epoch(),
            (fs::file_time_type::clock::from_sys(std::chrono::sys_days{std::chrono::year{2022} / 1 / 2} +
                                                 std::chrono::hours{3} + std::chrono::minutes{4} +
                                                 std::chrono::seconds{5}))
                .time_since_epoch());

  const fs::path dated = work.path() / "dated";
  // Only the two clips captured within the range pass; photos from other years and the MP3s, which
  // have no capture date, are left out.
  Outcome filtered =
      Recover("recover '" + image + "' --to '" + dated.string() + "' --since 2022-01-01 --until 2022-12-31");
  EXPECT_EQ(filtered.code, 0) << filtered.err;
  std::set<std::string> names;
  for (auto& e : fs::recursive_directory_iterator(dated)) {
    if (e.is_regular_file()) names.insert(e.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"2022-01-02 03-04-05 Pixel 7.mov", "2022-01-02 03-04-07.mp4"}));
}

TEST(CliRun, ErrorsAreOneLineWithTheirExitCodes) {
  QM_FIXTURE(image, "scan_raw_only");
  qmtest::TempDir work;
  struct Case {
    std::string args;
    int code;
    std::string says;
  };
  // Exit codes here: 2 for usage errors, 3 for a source or target that cannot be used, and 1 when
  // the name filter matches nothing; that case's empty says text is found in any standard error.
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
    // Each error must fit on one line: at most one newline on standard error.
    EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // None of the runs may leave anything in work, not even the one that matched no files.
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
  // sync writes the copied photo through to the image so that a scan of the loop device sees it.
  qmtest::RunCommand("sync");
  Outcome refused = Recover("recover " + loop.Node() + " --to '" + (mnt / "saved").string() + "'");
  EXPECT_EQ(refused.code, 3) << refused.out << refused.err;
  EXPECT_NE(refused.err.find("is on the disk being recovered"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(mnt / "saved")) << "nothing is created on the disk being recovered";
  Outcome forced = Recover("recover " + loop.Node() + " --to '" + (mnt / "saved").string() + "' --force");
  EXPECT_EQ(forced.code, 0) << forced.out << forced.err;
}

TEST(CliRun, FileOf4GiBFromAnExfatCardIsRefusedForAFatTarget) {
  if (geteuid() != 0) GTEST_SKIP() << "FUSE mounts need root";
  QM_FIXTURE(image, "exfat_big");
  qmtest::TempDir work;
  const std::string fat = (work.path() / "fat.img").string();
  const fs::path mnt = work.path() / "mnt";
  fs::create_directory(mnt);
  if (qmtest::RunCommand("truncate -s 32M '" + fat + "' && mkfs.fat -F 32 '" + fat + "' >/dev/null 2>&1") != 0 ||
      qmtest::RunCommand("fusefat -o rw+ '" + fat + "' '" + mnt.string() + "' 2>/dev/null") != 0) {
    GTEST_SKIP() << "cannot mount a FAT image through fusefat here";
  }
  // The struct's destructor unmounts the FAT mount when the test leaves scope, whatever the
  // expectations gave.
  struct Unmount {
    std::string where;
    ~Unmount() { qmtest::RunCommand("umount '" + where + "' 2>/dev/null"); }
  } unmount{mnt.string()};
  Outcome r = Recover("recover '" + image + "' --to '" + (mnt / "saved").string() + "'");
  EXPECT_EQ(r.code, 3) << r.out << r.err;
  EXPECT_NE(r.err.find("is on a FAT volume, which cannot hold Aufnahme.mp4 (4 GiB or more)"), std::string::npos)
      << r.err;
  // A refusal may leave an empty saved folder, but no file in it.
  EXPECT_TRUE(!fs::exists(mnt / "saved") || fs::is_empty(mnt / "saved"));
}

// scan --save, then scan --session and recover --session without a new
// scan: the same files with the same bytes as a recovery after a scan. The
// source is found where it was or where --source says; a moved, changed or
// resized source is refused with what differs unless forced, and a cut
// scan file says so.
TEST(CliRun, SavedScanRecoversWithoutScanningAndChecksItsSource) {
  QM_FIXTURE(image, "fat16_mbr");
  qmtest::TempDir work;
  const fs::path card = work.path() / "card.img";
  // A sparse copy keeps the image's holes; the copy is what gets moved and altered below, so the
  // fixture itself stays as it was.
  ASSERT_EQ(qmtest::RunCommand("cp --sparse=always '" + image + "' '" + card.string() + "'"), 0);
  const fs::path saved = work.path() / "card.qms";
  Outcome scan = Recover("scan '" + card.string() + "' --save '" + saved.string() + "'");
  ASSERT_EQ(scan.code, 0) << scan.out << scan.err;
  EXPECT_NE(scan.out.find("Saved the scan to"), std::string::npos) << scan.out;
  ASSERT_TRUE(fs::exists(saved));
  // The saved scan is expected to stay under 4096 bytes.
  EXPECT_LT(fs::file_size(saved), 4096u);

  Outcome list = Recover("scan --session '" + saved.string() + "' --list");
  EXPECT_EQ(list.code, 0) << list.err;
  EXPECT_NE(list.out.find("connected and unchanged"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("DSC00001.JPG"), std::string::npos) << list.out;
  // No Scanned line shows the listing came from the saved scan rather than a new one.
  EXPECT_EQ(list.out.find("Scanned "), std::string::npos) << list.out;

  Outcome fresh = Recover("recover '" + card.string() + "' --to '" + (work.path() / "fresh").string() + "'");
  Outcome reopened =
      Recover("recover --session '" + saved.string() + "' --to '" + (work.path() / "reopened").string() + "'");
  ASSERT_EQ(fresh.code, 0) << fresh.err;
  ASSERT_EQ(reopened.code, 0) << reopened.out << reopened.err;
  // The reopened recovery must give the same relative paths with the same hashes as the fresh one.
  EXPECT_EQ(RecoveredByPath(work.path() / "reopened"), RecoveredByPath(work.path() / "fresh"));
  EXPECT_GE(FilesBelow(work.path() / "reopened"), 3u);

  const fs::path moved = work.path() / "moved.img";
  // Renaming the card means the path recorded in the saved scan no longer finds it.
  fs::rename(card, moved);
  const fs::path out = work.path() / "out";
  Outcome missing = Recover("recover --session '" + saved.string() + "' --to '" + out.string() + "'");
  EXPECT_EQ(missing.code, 3);
  EXPECT_NE(missing.err.find("Connect the scanned source, or name it with --source"), std::string::npos)
      << missing.err;
  const std::string named = "recover --session '" + saved.string() + "' --source '" + moved.string() + "' --to '" +
                            out.string() + "'";
  EXPECT_EQ(Recover(named).code, 0);

  // One byte of the partition table's boot code: nothing of the files, but
  // the source is not what was scanned.
  std::vector<uint8_t> bytes = qmtest::ReadFileBytes(moved.string());
  // Offset 100 lies in the first sector, so the difference is reported at 0 MiB.
  bytes[100] ^= 0xFF;
  qmtest::WriteFileBytes(moved.string(), bytes);
  Outcome changed = Recover(named);
  EXPECT_EQ(changed.code, 3);
  EXPECT_NE(changed.err.find("its contents differ at 0 MiB"), std::string::npos) << changed.err;
  EXPECT_NE(changed.err.find("Give --force"), std::string::npos) << changed.err;
  Outcome forced = Recover(named + " --force");
  EXPECT_EQ(forced.code, 0) << forced.err;
  EXPECT_NE(forced.err.find("Going on with a changed source"), std::string::npos) << forced.err;
  // The source is now 4096 bytes longer than when it was scanned.
  fs::resize_file(moved, bytes.size() + 4096);
  Outcome resized = Recover(named);
  EXPECT_EQ(resized.code, 3);
  EXPECT_NE(resized.err.find("its size differs"), std::string::npos) << resized.err;

  const std::vector<uint8_t> whole = qmtest::ReadFileBytes(saved.string());
  // Dropping the last byte of the scan file must be noticed when it is loaded.
  qmtest::WriteFileBytes(saved.string(), std::vector<uint8_t>(whole.begin(), whole.end() - 1));
  Outcome cut = Recover("scan --session '" + saved.string() + "'");
  EXPECT_EQ(cut.code, 3);
  EXPECT_NE(cut.err.find("is incomplete"), std::string::npos) << cut.err;
}

// A partition scanned by its number from "devices" is found again on its
// disk by the place it had there.
TEST(CliRun, SavedScanOfAPartitionFindsItOnItsDisk) {
  if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  QM_FIXTURE(image, "fat16_mbr");
  LoopDevice loop(image, true);
  if (loop.Node().empty()) GTEST_SKIP() << "no free loop device";
  // The partition's number in "devices" shifts when another program attaches
  // or detaches a loop device meanwhile; the number is read again after use
  // and the scan repeated until it held throughout.
  auto numberOfPartition = [&loop]() {
    std::istringstream lines(Recover("devices").out);
    std::string line, number;
    while (std::getline(lines, line)) {
      // The partition's line names the loop node and its start sector 2048; if several lines
      // match, the first word of the last one is taken.
      if (line.find(loop.Node() + " at sector 2048") == std::string::npos) continue;
      std::istringstream words(line);
      words >> number;
    }
    return number;
  };
  qmtest::TempDir work;
  const std::string saved = (work.path() / "part.qms").string();
  std::string number;
  // Up to three tries: scan and save by the number, recover by it, and keep the result once the
  // number still names the same partition afterwards.
  for (int attempt = 0; attempt < 3; ++attempt) {
    number = numberOfPartition();
    ASSERT_FALSE(number.empty());
    fs::remove_all(work.path() / "fresh");
    ASSERT_EQ(Recover("scan " + number + " --save '" + saved + "'").code, 0);
    // This recovery's exit code is not checked; its tree is compared with the reopened one below.
    Recover("recover " + number + " --to '" + (work.path() / "fresh").string() + "'");
    if (numberOfPartition() == number) break;
  }
  Outcome reopened = Recover("recover --session '" + saved + "' --to '" + (work.path() / "reopened").string() + "'");
  ASSERT_EQ(reopened.code, 0) << reopened.out << reopened.err;
  // The reopened session must report finding the partition again on the loop disk at sector 2048.
  EXPECT_NE(reopened.out.find("connected and unchanged: " + loop.Node() + " at sector 2048"), std::string::npos)
      << reopened.out;
  EXPECT_EQ(RecoveredByPath(work.path() / "reopened"), RecoveredByPath(work.path() / "fresh"));
}

// A scan file is not written onto the disk being scanned unless forced.
TEST(CliRun, SavedScanIsNotWrittenOntoTheScannedDisk) {
  if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  qmtest::TempDir work;
  const std::string ext4 = (work.path() / "ext4.img").string();
  if (qmtest::RunCommand("truncate -s 16M '" + ext4 + "' && mkfs.ext4 -q -F '" + ext4 + "' 2>/dev/null") != 0) {
    GTEST_SKIP() << "mkfs.ext4 is missing";
  }
  LoopDevice loop(ext4, false);
  const fs::path mnt = work.path() / "mnt";
  fs::create_directory(mnt);
  if (loop.Node().empty() || !loop.Mount(mnt.string())) GTEST_SKIP() << "cannot mount an ext4 loop device here";
  const std::string onSource = (mnt / "scan.qms").string();
  Outcome refused = Recover("scan " + loop.Node() + " --save '" + onSource + "'");
  EXPECT_EQ(refused.code, 3) << refused.out << refused.err;
  EXPECT_NE(refused.err.find("is on the disk being scanned"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out.find("Scanned"), std::string::npos) << "refused before the scan";
  EXPECT_FALSE(fs::exists(onSource));
  Outcome forced = Recover("scan " + loop.Node() + " --save '" + onSource + "' --force");
  // Forced, only the refusal code 3 is ruled out, and the scan file must then exist on the mounted
  // volume.
  EXPECT_NE(forced.code, 3) << forced.out << forced.err;
  EXPECT_TRUE(fs::exists(onSource));
}

TEST(CliRun, UnreadableSectorsAreReadAroundAndEveryFileSaysHowItEnded) {
  // One bad sector inside b.jpg (sectors 2000 to 2018) and eight in empty
  // space, as a failing card gives them: reads touching them fail.
  QM_FIXTURE(image, "scan_raw_only");
  qmtest::TempDir work;
  // Ranges are first:count in sectors: sector 2015 alone, and 5000 to 5007.
  BadView view(image, "2015:1,5000:8", work.path() / "view");
  if (!view.ok()) GTEST_SKIP() << view.skipReason();
  const fs::path target = work.path() / "out";
  const std::string json = (work.path() / "saved.json").string();
  Outcome r = Recover("recover '" + view.image() + "' --to '" + target.string() + "' --json '" + json + "'");
  // Exit code 4 goes with a recovery in which not every file came through whole.
  EXPECT_EQ(r.code, 4) << r.out << r.err;
  EXPECT_NE(r.out.find("\nunreadable: 9 sectors in 2 ranges (first at sector 2015)\n"), std::string::npos) << r.out;
  // b.jpg starts at sector 2000, so bad sector 2015 is its sixteenth: 15 × 512 = 7680, giving
  // bytes 7680 to 8191.
  EXPECT_NE(r.out.find(": 512 bytes unreadable, written as zeros (bytes 7680-8191)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nSaved 3 of 4 files; 1 has unreadable parts\n"), std::string::npos) << r.out;

  // The three whole files are exact; the damaged one is exact but for the
  // bad sector, which holds zeros.
  const fs::path orig = qmtest::FixtureDir(image) / "orig";
  std::vector<uint8_t> b = qmtest::ReadFileBytes((orig / "b.jpg").string());
  // The expected damaged b.jpg is the original with those 512 bytes set to zero.
  std::fill(b.begin() + 7680, b.begin() + 8192, 0);
  std::multiset<std::vector<uint8_t>> written, expected{b};
  for (const char* name : {"a.jpg", "c.jpg", "d.png"}) expected.insert(qmtest::ReadFileBytes((orig / name).string()));
  for (auto& e : fs::recursive_directory_iterator(target)) {
    if (e.is_regular_file()) written.insert(qmtest::ReadFileBytes(e.path().string()));
  }
  // Compared as multisets of contents, so the names the files were saved under do not matter.
  EXPECT_TRUE(written == expected);

  std::ifstream in(json);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"unreadable\": {\"sectors\": 9, \"ranges\": [{\"first\": 2015, \"count\": 1}, "
                      "{\"first\": 5000, \"count\": 8}]}"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"outcome\": \"damaged\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"unreadable_bytes\": 512, \"unreadable\": [{\"offset\": 7680, \"length\": 512}]"),
            std::string::npos)
      << text;
  EXPECT_EQ(qmtest::CountOccurrences(text, "\"outcome\": \"complete\""), 3u) << text;
}

TEST(CliRun, ATargetThatFillsUpHoldsOnlyWholeFilesAndSaysSo) {
  // 25 files of 9,000 bytes pass the free-space check of a 256 KiB tmpfs,
  // which they outgrow in 4 KiB pages part way through a file.
  QM_FIXTURE(image, "card_slack");
  qmtest::TempDir work;
  const fs::path target = work.path() / "small";
  // 256 KiB is 262,144 bytes and 25 × 9,000 = 225,000 fits, but each file takes three 4 KiB pages
  // (12,288 bytes) and 25 need 307,200, so at most 21 whole files fit.
  SmallTmpfs tmpfs(target, "256k");
  if (!tmpfs.ok()) GTEST_SKIP() << "a small tmpfs cannot be mounted here (needs root)";
  Outcome r = Recover("recover '" + image + "' --to '" + target.string() + "'");
  EXPECT_EQ(r.code, 4) << r.out << r.err;
  EXPECT_NE(r.out.find(": no space left on the target\n"), std::string::npos) << r.out;
  const fs::path orig = qmtest::FixtureDir(image) / "orig";
  size_t onDisk = 0;
  for (auto& e : fs::recursive_directory_iterator(target)) {
    if (!e.is_regular_file()) continue;
    // No dot-named temporary file of the half-written file may remain, and every file present must
    // equal its original.
    EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
    EXPECT_EQ(qmtest::ReadFileBytes(e.path().string()), qmtest::ReadFileBytes((orig / e.path().filename()).string()))
        << e.path();
    ++onDisk;
  }
  // Some files but not all must have been saved, and the summary must give that count and the rest
  // as not saved.
  EXPECT_GT(onDisk, 0u);
  EXPECT_LT(onDisk, 25u);
  EXPECT_NE(r.out.find("Saved " + std::to_string(onDisk) + " of 25 files; " + std::to_string(25 - onDisk) +
                       " could not be saved\n"),
            std::string::npos)
      << r.out;
}

TEST(CliRun, AFuseMountServedFromTheSourceIsOnTheScannedDisk) {
  // fusefat serves the card's own file system; its mount names no device,
  // but its server holds the card open.
  QM_FIXTURE(image, "scan_writer_fat16");
  if (qmtest::RunCommand("command -v fusefat >/dev/null") != 0) GTEST_SKIP() << "fusefat is not installed";
  if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse here";
  qmtest::TempDir work;
  const std::string card = (work.path() / "card.img").string();
  fs::copy_file(image, card);
  const fs::path mnt = work.path() / "mnt";
  fs::create_directory(mnt);
  // A copy of the card is mounted read-write through fusefat, and the target is placed inside that
  // mount.
  if (qmtest::RunCommand("fusefat -o rw+ '" + card + "' '" + mnt.string() + "' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "fusefat cannot mount here";
  }
  struct Unmount {
    std::string point;
    ~Unmount() { qmtest::RunCommand("fusermount -u '" + point + "' 2>/dev/null || umount -l '" + point + "'"); }
  } unmount{mnt.string()};
  Outcome r = Recover("recover '" + card + "' --to '" + (mnt / "saved").string() + "'");
  EXPECT_EQ(r.code, 3) << r.out << r.err;
  EXPECT_NE(r.err.find("is on the disk being recovered"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(mnt / "saved")) << "nothing is created on the card being recovered";
}

TEST(CliRun, LostVolumeAndRestoredNamesAreReported) {
  QM_FIXTURE(image, "fat32_wiped_cards");
  qmtest::TempDir work;
  const std::string json = (work.path() / "scan.json").string();
  Outcome scan = Recover("scan '" + image + "' --list --json '" + json + "'");
  EXPECT_EQ(scan.code, 0) << scan.err;
  EXPECT_NE(scan.out.find("yes (lost volume)"), std::string::npos) << scan.out;
  EXPECT_NE(scan.out.find("1 FAT32 (Lost FAT32 volume at sector "), std::string::npos) << scan.out;
  const size_t photo = scan.out.find("IMG_0003.JPG");
  ASSERT_NE(photo, std::string::npos) << scan.out;
  // The deleted photo's own line, cut at its newline, must carry both marks.
  EXPECT_NE(scan.out.substr(photo, scan.out.find('\n', photo) - photo).find("[deleted, name restored]"), std::string::npos)
      << scan.out;
  std::ifstream in(json);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"rebuilt\": true, \"lost\": true"), std::string::npos) << text;
  EXPECT_NE(text.find("\"label\": \"Lost FAT32 volume at sector "), std::string::npos) << text;
  // Exactly three entries in the report are marked as having restored names.
  EXPECT_EQ(qmtest::CountOccurrences(text, "\"name_restored\": true"), 3u) << text;
  // The report's path begins with the volume folder 1 FAT32 and gives the file as deleted with its
  // size.
  EXPECT_NE(text.find("{\"path\": \"1 FAT32/MISC/#OTES.TXT\", \"size\": 6000, \"deleted\": true"), std::string::npos)
      << text;
}

TEST(CliRun, ReassembledFilesAreReported) {
  QM_FIXTURE(image, "card_formatted_fragmented16");
  qmtest::TempDir work;
  const std::string json = (work.path() / "scan.json").string();
  Outcome scan = Recover("scan '" + image + "' --list --json '" + json + "'");
  EXPECT_EQ(scan.code, 0) << scan.err;
  const size_t photo = scan.out.find("IMG_0002.JPG");
  ASSERT_NE(photo, std::string::npos) << scan.out;
  EXPECT_NE(scan.out.substr(photo, scan.out.find('\n', photo) - photo).find("reassembled]"), std::string::npos)
      << scan.out;
  std::ifstream in(json);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The photos and the clip each lie in several holes.
  size_t reassembled = 0;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // A line counts once when it is under 100CANON/ and marked reassembled; nine such lines are
    // expected.
    reassembled += line.find("100CANON/") != std::string::npos && line.find("\"reassembled\": true") != std::string::npos;
  }
  EXPECT_EQ(reassembled, 9u) << text;
  // At least one reassembled file must be reported as not damaged.
  EXPECT_NE(text.find("\"reassembled\": true, \"damaged\": false"), std::string::npos) << text;
}

// Deleted files whose clusters later files took, on a card whose FATs are
// zeroed: each file comes back whole and exact, or says what it is.
TEST(CliRun, FilesOverwrittenByLaterFilesAreNeverCalledComplete) {
  QM_FIXTURE(image, "fat32_reused");
  qmtest::TempDir work;
  const fs::path target = work.path() / "out";
  const std::string json = (work.path() / "saved.json").string();
  Outcome r = Recover("recover '" + image + "' --to '" + target.string() + "' --json '" + json + "'");
  EXPECT_EQ(r.code, 4) << r.out << r.err;
  std::map<std::string, std::string> fateOf;  // sha256 -> fate
  std::ifstream in(qmtest::FixtureDir(image) / "files.txt");
  // files.txt gives path, size, hash and fate per file, separated by whitespace; files are keyed
  // by hash, so nine distinct hashes are required.
  for (std::string path, size, sha, fate; in >> path >> size >> sha >> fate;) fateOf[sha] = fate;
  ASSERT_EQ(fateOf.size(), 9u);
  std::multiset<std::string> complete;
  size_t notComplete = 0;
  // Every complete file must have been saved, have its reported size, and hold the bytes of a
  // listed file that was not overwritten.
  for (const SavedFile& f : SavedFiles(json)) {
    if (f.outcome != "complete") {
      ++notComplete;
      continue;
    }
    ASSERT_FALSE(f.savedAs.empty()) << f.line;
    EXPECT_EQ(fs::file_size(f.savedAs), f.size) << f.line;
    const std::string sha = qmtest::Sha256OfFile(f.savedAs);
    ASSERT_TRUE(fateOf.count(sha)) << "a complete file holds foreign bytes: " << f.line;
    EXPECT_NE(fateOf[sha], "overwritten") << f.line;
    complete.insert(sha);
  }
  ExpectSavedSizes(json);
  // Conversely, each file that was not overwritten must come back complete exactly once.
  for (const auto& [sha, fate] : fateOf) {
    if (fate != "overwritten") {
      EXPECT_EQ(complete.count(sha), 1u) << fate << " " << sha;
    }
  }
  // Four files are not complete: the three lying wholly under NEW1.BIN and A4 with its first
  // cluster taken.
  EXPECT_EQ(notComplete, 4u) << r.out;
  // A1 to A3 lie wholly under NEW1.BIN; A4's first cluster is NEW2.BIN's.
  EXPECT_EQ(qmtest::CountOccurrences(r.out, ": overwritten by another file\n"), 3u) << r.out;
  EXPECT_NE(r.out.find(": 512 bytes overwritten by another file (bytes 0-511)\n"), std::string::npos) << r.out;
  // Overwritten parts must not be reported as unreadable.
  EXPECT_EQ(r.out.find("unreadable"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nSaved 5 of 9 files; 1 is damaged; 3 could not be saved\n"), std::string::npos) << r.out;
  // The scan says as much before anything is saved.
  Outcome list = Recover("scan '" + image + "' --list");
  // The scan marks the same four files as deleted and damaged before anything is saved.
  EXPECT_EQ(qmtest::CountOccurrences(list.out, "[deleted, damaged]"), 4u) << list.out;
}

// Names NTFS and a damaged exFAT entry can hold but a target may not: every
// file is found, matched by "*", saved under a name the target takes, and
// its own name is in the report.
TEST(CliRun, NamesATargetCannotHoldAreSavedSafelyAndReported) {
  for (const char* fixture : {"names_ntfs", "names_exfat"}) {
    SCOPED_TRACE(fixture);
    std::string skip;
    const std::string image = qmtest::FixturePath(fixture, &skip);
    if (image.empty()) {
      ADD_FAILURE() << skip;
      continue;
    }
    const auto expected = NamesAndHashes(qmtest::FixtureDir(image) / "names.txt");
    ASSERT_GE(expected.size(), 3u);
    qmtest::TempDir work;
    const fs::path target = work.path() / "out";
    const std::string json = (work.path() / "saved.json").string();
    Outcome r = Recover("recover '" + image + "' --to '" + target.string() + "' --json '" + json + "'");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    const std::string n = std::to_string(expected.size());
    EXPECT_NE(r.out.find("Saved " + n + " of " + n + " files"), std::string::npos) << r.out;
    const std::string text = ReadText(json);
    std::multiset<std::string> saved;
    for (auto& e : fs::recursive_directory_iterator(target)) {
      const std::string name = e.path().filename().string();
      // No name anywhere under the target, folders included, may hold a control byte or DEL.
      EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
          << e.path();
      if (e.is_regular_file()) saved.insert(qmtest::Sha256OfFile(e.path().string()));
    }
    for (const auto& [path, sha] : expected) {
      // Each expected file's hash occurs once, and the report gives its original name escaped as
      // JsonText writes it.
      EXPECT_EQ(saved.count(sha), 1u) << path;
      const std::string name = fs::path(path).filename().string();
      EXPECT_NE(text.find("\"original_name\": " + JsonText(name)), std::string::npos) << name;
    }
  }
}

// On an NTFS, exFAT or FAT target the characters Windows keeps out of
// names, and trailing dots, are replaced as well.
TEST(CliRun, NamesOnAWindowsTargetKeepToItsRules) {
  if (geteuid() != 0) GTEST_SKIP() << "FUSE mounts need root";
  QM_FIXTURE(image, "names_ntfs");
  qmtest::TempDir work;
  const std::string ntfs = (work.path() / "ntfs.img").string();
  const fs::path mnt = work.path() / "mnt";
  fs::create_directory(mnt);
  // A 16 MiB NTFS image, mounted through ntfs-3g, serves as the target.
  if (qmtest::RunCommand("truncate -s 16M '" + ntfs + "' && mkntfs -F -q '" + ntfs + "' >/dev/null 2>&1") != 0 ||
      qmtest::RunCommand("ntfs-3g '" + ntfs + "' '" + mnt.string() + "' 2>/dev/null") != 0) {
    GTEST_SKIP() << "cannot mount an NTFS image through ntfs-3g here";
  }
  struct Unmount {
    std::string where;
    ~Unmount() { qmtest::RunCommand("fusermount -u '" + where + "' 2>/dev/null || umount -l '" + where + "'"); }
  } unmount{mnt.string()};
  const std::string json = (work.path() / "saved.json").string();
  Outcome r = Recover("recover '" + image + "' --to '" + (mnt / "saved").string() + "' --json '" + json + "'");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  const auto expected = NamesAndHashes(qmtest::FixtureDir(image) / "names.txt");
  std::multiset<std::string> saved;
  for (auto& e : fs::recursive_directory_iterator(mnt / "saved")) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.find_first_of(":*?\\\"<>|"), std::string::npos) << name;
    EXPECT_NE(name.back(), '.') << name;
    if (e.is_regular_file()) saved.insert(qmtest::Sha256OfFile(e.path().string()));
  }
  for (const auto& [path, sha] : expected) EXPECT_EQ(saved.count(sha), 1u) << path;
  // The folders of the source are kept below the volume folder 1 NTFS.
  EXPECT_TRUE(fs::is_directory(mnt / "saved" / "1 NTFS" / "Trip 2024_05")) << r.out;
}

// A deleted photo the folder entry still names is carved as well where its
// clusters begin: it is listed and saved once, under its name.
TEST(CliRun, CarvedCopiesOfListedDeletedFilesAreLeftOut) {
  QM_FIXTURE(image, "fat32_card");
  qmtest::TempDir work;
  const std::string json = (work.path() / "scan.json").string();
  Outcome scan = Recover("scan '" + image + "' --list --json '" + json + "'");
  EXPECT_EQ(scan.code, 0) << scan.err;
  // Two carved files are dropped because they duplicate deleted files listed by name; the count
  // appears in both the listing and the JSON.
  EXPECT_NE(scan.out.find("\n2 carved files left out: deleted files listed under their names hold the same bytes\n"),
            std::string::npos)
      << scan.out;
  // No carved-style FILE001.JPG name appears, and IMG_0002.JPG is listed with size 4619 and its
  // marks.
  EXPECT_EQ(scan.out.find("FILE001.JPG"), std::string::npos) << scan.out;
  EXPECT_NE(scan.out.find("IMG_0002.JPG  4619  [deleted, name restored]"), std::string::npos) << scan.out;
  EXPECT_NE(ReadText(json).find("\"carved_copies_left_out\": 2,"), std::string::npos);
  // Exactly 138 file entries are in the report; a kept carved copy would raise the count.
  EXPECT_EQ(SavedFiles(json).size(), 138u);
}
