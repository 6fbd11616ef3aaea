// quillmark-recover image over a card whose reads fail in chosen ranges
// (a FUSE view): the image, its map as ddrescuelog reads it, Ctrl-C and
// going on, the source opened read-only, and the refusals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "BadView.h"
#include "RecoverRun.h"
#include "TestSupport.h"
#include "storage/RescueMap.h"
#include "storage/RescueMapFile.h"

namespace fs = std::filesystem;

namespace {

using Range = SectorRanges::Range;

using clitest::Outcome;
using clitest::Recover;

// The sector where the bytes of a file begin in an image (the card's
// photos lie in one piece), or UINT64_MAX.
uint64_t SectorOf(const std::vector<uint8_t>& image, const std::string& file) {
  const std::vector<uint8_t> bytes = qmtest::ReadFileBytes(file);
  for (uint64_t s = 0; (s + 1) * 512 <= image.size(); ++s) {
    if (std::equal(bytes.begin(), bytes.begin() + 512, image.begin() + static_cast<std::ptrdiff_t>(s * 512))) return s;
  }
  return UINT64_MAX;
}

std::string RangesText(const std::vector<Range>& ranges) {
  std::string text;
  for (const Range& r : ranges) text += (text.empty() ? "" : ",") + std::to_string(r.first) + ":" + std::to_string(r.count);
  return text;
}

// Sectors of the image that differ from the source outside bad, or are not
// zero inside it.
std::vector<uint64_t> WrongSectors(const std::vector<uint8_t>& source, const std::string& image,
                                   const SectorRanges& bad) {
  const std::vector<uint8_t> got = qmtest::ReadFileBytes(image);
  if (got.size() != source.size()) return {UINT64_MAX};
  std::vector<uint64_t> wrong;
  static const std::vector<uint8_t> zeros(512, 0);
  for (uint64_t s = 0; s < got.size() / 512; ++s) {
    const auto at = got.begin() + static_cast<std::ptrdiff_t>(s * 512);
    const bool ok = bad.Contains(s) ? std::equal(zeros.begin(), zeros.end(), at)
                                    : std::equal(at, at + 512, source.begin() + static_cast<std::ptrdiff_t>(s * 512));
    if (!ok) wrong.push_back(s);
  }
  return wrong;
}

SectorRanges BadOf(const qm::RescueMap& map) {
  SectorRanges bad;
  for (const qm::RescueBlock& b : map.Blocks()) {
    if (b.status == '-') bad.Add(b.pos / 512, b.size / 512);
  }
  return bad;
}

bool HaveDdrescuelog() { return qmtest::RunCommand("command -v ddrescuelog >/dev/null") == 0; }

// The access mode of the descriptor process pid holds on path, or -1.
int AccessModeOf(pid_t pid, const std::string& path) {
  const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fds, ec)) {
    if (fs::read_symlink(e.path(), ec) != path) continue;
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + e.path().filename().string());
    std::string key;
    while (info >> key) {
      if (key == "flags:") {
        std::string octal;
        info >> octal;
        return static_cast<int>(std::stoul(octal, nullptr, 8)) & O_ACCMODE;
      }
    }
  }
  return -1;
}

class ImageRun : public ::testing::Test {
protected:
  void SetUp() override {
    card_ = qmtest::FixturePath("ui_card", &skip_);
    if (card_.empty()) GTEST_SKIP() << skip_;
    source_ = qmtest::ReadFileBytes(card_);
    // A few sectors in the middle of two photos, one in the FAT and 64 in
    // the empty end of the card.
    const fs::path originals = qmtest::FixtureDir(card_);
    const uint64_t photo3 = SectorOf(source_, (originals / "IMG_0003.JPG").string());
    const uint64_t photo4 = SectorOf(source_, (originals / "IMG_0004.JPG").string());
    ASSERT_NE(photo3, UINT64_MAX);
    ASSERT_NE(photo4, UINT64_MAX);
    ranges_ = {{2100, 1}, {photo3 + 20, 8}, {photo4 + 3, 1}, {120000, 64}};
    std::sort(ranges_.begin(), ranges_.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    for (const Range& r : ranges_) bad_.Add(r.first, r.count);
  }

  std::string skip_;
  std::string card_;
  std::vector<uint8_t> source_;
  std::vector<Range> ranges_;
  SectorRanges bad_;
};

// One run through the failing view gives the card's bytes outside the
// ranges, zeros inside, and a map whose bad blocks are the ranges, as
// ddrescuelog reads it too. The same run stopped with Ctrl-C (the source
// open read-only meanwhile) and started again ends with the same image
// and map.
TEST_F(ImageRun, ImagesAFailingCardAndGoesOnAfterCtrlC) {
  qmtest::TempDir work;
  const std::string image = (work.path() / "card.img").string();
  {
    QM_BAD_VIEW(view, card_, RangesText(ranges_));
    Outcome r = Recover("image '" + view.path() + "' --to '" + image + "'");
    ASSERT_EQ(r.code, 4) << "some areas stayed unreadable\n" << r.out << r.err;
    EXPECT_NE(r.out.find("Unreadable: 37.9 KB in 4 areas"), std::string::npos) << r.out;
  }
  EXPECT_EQ(WrongSectors(source_, image, bad_), std::vector<uint64_t>{});
  qm::RescueMap map;
  ASSERT_TRUE(qm::LoadRescueMap(image + ".map", &map));
  EXPECT_EQ(BadOf(map).Ranges(), bad_.Ranges());
  EXPECT_EQ(map.BytesWith('+') + map.BytesWith('-'), source_.size());
  EXPECT_EQ(qmtest::ReadFileBytes(card_), source_) << "the card is only read";
  if (HaveDdrescuelog()) {
    std::string status;
    EXPECT_EQ(qmtest::RunCommand("ddrescuelog -t '" + image + ".map'", &status), 0) << status;
    EXPECT_NE(status.find("bad-sector:    37888 B,  in      4 area(s)"), std::string::npos) << status;
    std::string listed;
    std::string want;
    for (const Range& r : ranges_) {
      for (uint64_t s = r.first; s < r.first + r.count; ++s) want += std::to_string(s) + "\n";
    }
    EXPECT_EQ(qmtest::RunCommand("ddrescuelog -l- '" + image + ".map'", &listed), 0);
    EXPECT_EQ(listed, want);
  } else {
    ADD_FAILURE() << "ddrescuelog (gddrescue) is not installed: scripts/install-deps.sh installs it";
  }

  // Slowed down, so that Ctrl-C lands in the copying pass.
  const std::string stopped = (work.path() / "stopped.img").string();
  QM_BAD_VIEW(slow, card_, RangesText(ranges_), 4);
  const pid_t pid = fork();
  if (pid == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    execl(QM_RECOVER_BIN, QM_RECOVER_BIN, "image", slow.path().c_str(), "--to", stopped.c_str(), nullptr);
    _exit(127);
  }
  int mode = -1;
  qm::RescueMap partial;
  for (int i = 0; i < 600; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (qm::LoadRescueMap(stopped + ".map", &partial) && partial.BytesWith('+') >= (8u << 20)) {
      mode = AccessModeOf(pid, slow.path());
      break;
    }
  }
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(mode, O_RDONLY) << "the source is opened read-only";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  ASSERT_TRUE(qm::LoadRescueMap(stopped + ".map", &partial));
  EXPECT_LT(partial.BytesWith('+'), source_.size()) << "stopped before the end";
  EXPECT_EQ(WrongSectors(source_, stopped, partial.UnrescuedSectors()), std::vector<uint64_t>{})
      << "what the map calls finished is in the image";

  QM_BAD_VIEW(again, card_, RangesText(ranges_));
  Outcome rest = Recover("image '" + again.path() + "' --to '" + stopped + "'");
  ASSERT_EQ(rest.code, 4) << rest.out << rest.err;
  EXPECT_NE(rest.out.find("Going on with"), std::string::npos) << rest.out;
  EXPECT_TRUE(qmtest::ReadFileBytes(stopped) == qmtest::ReadFileBytes(image));
  qm::RescueMap resumed;
  ASSERT_TRUE(qm::LoadRescueMap(stopped + ".map", &resumed));
  EXPECT_EQ(resumed.Blocks(), map.Blocks());
  EXPECT_EQ(resumed.currentStatus, map.currentStatus);
}

// What is refused, and that nothing is overwritten then.
TEST_F(ImageRun, RefusesTargetsThatWouldLoseData) {
  qmtest::TempDir work;
  const std::string kept = (work.path() / "kept.img").string();
  std::ofstream(kept) << "an older image";
  const struct {
    std::string args;
    int code;
    std::string says;
  } cases[] = {
      {"image '" + card_ + "' --to '" + kept + "'", 3, "it is not overwritten"},
      {"image '" + card_ + "' --to '" + card_ + "'", 3, "is the source"},
      {"image '" + card_ + "' --to '" + (work.path() / "a.img").string() + "' --map '" + card_ + "'", 3,
       "is the source"},
      {"image '" + card_ + "' --to '" + (work.path() / "no/a.img").string() + "'", 3, "does not exist"},
      {"image '" + card_ + "' --to '" + (work.path() / "b.img").string() + "' --retries many", 2, "--retries"},
      {"image '" + card_ + "'", 2, "needs --to FILE"},
  };
  for (const auto& c : cases) {
    Outcome r = Recover(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  std::ifstream in(kept);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "an older image");
  EXPECT_EQ(qmtest::ReadFileBytes(card_), source_);
  EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 1);
}

// A recovery from an image made of a failing card reads its map: the file
// over a bad sector comes back damaged and the summary counts the sectors,
// as a recovery from the card itself does. Without a usable map the zeros
// would pass for data.
TEST(ImageRunRecovery, TheMapBesideTheImageMarksFilesOverBadSectorsDamaged) {
  // One bad sector inside b.jpg (sectors 2000 to 2018), eight in empty space.
  QM_FIXTURE(card, "scan_raw_only");
  qmtest::TempDir work;
  const std::string image = (work.path() / "card.img").string();
  {
    QM_BAD_VIEW(view, card, "2015:1,5000:8");
    Outcome made = Recover("image '" + view.path() + "' --to '" + image + "'");
    ASSERT_EQ(made.code, 4) << made.out << made.err;
  }
  const std::string json = (work.path() / "saved.json").string();
  Outcome r = Recover("recover '" + image + "' --to '" + (work.path() / "out").string() + "' --json '" + json + "'");
  EXPECT_EQ(r.code, 4) << r.out << r.err;
  EXPECT_NE(r.out.find("Read with its map " + image +
                       ".map: the 9 sectors in 2 areas it does not mark rescued count as unreadable.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nunreadable: 9 sectors in 2 ranges (first at sector 2015)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(": 512 bytes unreadable, written as zeros (bytes 7680-8191)\n"), std::string::npos) << r.out;
  std::ifstream in(json);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(qmtest::CountOccurrences(text, "\"outcome\": \"damaged\""), 1u) << text;
  EXPECT_EQ(qmtest::CountOccurrences(text, "\"outcome\": \"complete\""), 3u) << text;

  // A map of another image is no map of this one: it is named and left
  // out, and the zeros count as data.
  qm::RescueMap other(1 << 20);
  other.Mark(0, 1 << 20, '+');
  ASSERT_TRUE(qm::SaveRescueMap(image + ".map", other, {}, false));
  Outcome plain = Recover("recover '" + image + "' --to '" + (work.path() / "plain").string() + "'");
  EXPECT_EQ(plain.code, 0) << plain.out << plain.err;
  EXPECT_NE(plain.err.find(image + ".map is not a map of this image"), std::string::npos) << plain.err;
  EXPECT_NE(plain.out.find("\nSaved 4 of 4 files\n"), std::string::npos) << plain.out;

  // Exit 0 only for a source read whole.
  Outcome whole = Recover("image '" + card + "' --to '" + (work.path() / "whole.img").string() + "'");
  EXPECT_EQ(whole.code, 0) << whole.out << whole.err;
}

// An image on the disk being imaged is refused before anything is made.
TEST(ImageRunOnSource, AnImageOnTheImagedDiskIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  qmtest::TempDir work;
  const std::string ext4 = (work.path() / "ext4.img").string();
  if (qmtest::RunCommand("truncate -s 16M '" + ext4 + "' && mkfs.ext4 -q -F '" + ext4 + "' 2>/dev/null") != 0) {
    GTEST_SKIP() << "mkfs.ext4 is missing";
  }
  std::string node;
  if (qmtest::RunCommand("losetup -f --show '" + ext4 + "' 2>/dev/null", &node) != 0 || node.empty()) {
    GTEST_SKIP() << "no free loop device";
  }
  node.erase(node.find_last_not_of('\n') + 1);
  const fs::path mnt = work.path() / "mnt";
  fs::create_directory(mnt);
  const bool mounted = qmtest::RunCommand("mount " + node + " '" + mnt.string() + "' 2>/dev/null") == 0;
  Outcome r;
  if (mounted) r = Recover("image " + node + " --to '" + (mnt / "card.img").string() + "'");
  const bool made = fs::exists(mnt / "card.img") || fs::exists(mnt / "card.img.map");
  if (mounted) qmtest::RunCommand("umount '" + mnt.string() + "'");
  qmtest::RunCommand("losetup -d " + node);
  if (!mounted) GTEST_SKIP() << "cannot mount an ext4 loop device here";
  EXPECT_EQ(r.code, 3) << r.out << r.err;
  EXPECT_NE(r.err.find("is on the disk being imaged"), std::string::npos) << r.err;
  EXPECT_FALSE(made);
}

}  // namespace
