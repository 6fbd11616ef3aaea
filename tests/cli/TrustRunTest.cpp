// Whole-program tests of what keeps an outcome true: a saved scan applied
// only to the card it was made of, nothing written onto the scanned card,
// a card that goes away mid-scan, leftovers of a killed run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "BadView.h"
#include "RecoverRun.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

using clitest::Outcome;
using clitest::Recover;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t FilesBelow(const fs::path& dir) {
  size_t n = 0;
  for (auto& e : fs::recursive_directory_iterator(dir)) n += e.is_regular_file();
  return n;
}

// The first sector of a file of the scan_writer_fat16 card, from its layout.
uint64_t FirstSectorOf(const std::string& card, const std::string& path) {
  std::ifstream in((qmtest::FixtureDir(card) / "layout.txt").string());
  std::string line;
  uint64_t base = 0;
  while (std::getline(in, line)) {
    if (line.rfind("base ", 0) == 0) base = std::stoull(line.substr(5));
    if (line.rfind(path + "|", 0) != 0) continue;
    std::istringstream fields(line);
    std::string name, size, runs;
    std::getline(fields, name, '|');
    std::getline(fields, size, '|');
    std::getline(fields, runs, '|');
    return base + (std::stoull(runs) - 2) * 4;
  }
  return 0;
}

// A loop device and a FUSE mount on it, undone in every path.
class Loop {
public:
  explicit Loop(const std::string& image, bool readOnly) {
    qmtest::RunCommand(std::string("losetup -f --show ") + (readOnly ? "-r '" : "'") + image + "' 2>/dev/null", &node_);
    while (!node_.empty() && node_.back() == '\n') node_.pop_back();
  }
  ~Loop() {
    if (!mounted_.empty()) qmtest::RunCommand("fusermount -u '" + mounted_ + "' 2>/dev/null || umount -l '" + mounted_ + "'");
    if (!node_.empty()) qmtest::RunCommand("losetup -d " + node_ + " 2>/dev/null");
  }
  const std::string& Node() const { return node_; }
  bool MountFat(const fs::path& where) {
    if (qmtest::RunCommand("fusefat -o rw+ " + node_ + " '" + where.string() + "' >/dev/null 2>&1") != 0) return false;
    mounted_ = where.string();
    return true;
  }

private:
  std::string node_;
  std::string mounted_;
};

}  // namespace

// scan --save, then the card formatted again and filled with new photos:
// recover --session refuses it before writing anything. A card that only
// had one file's first cluster overwritten is taken with --force, and that
// file fails as changed while the others are saved whole.
TEST(TrustRun, ASavedScanIsAppliedOnlyToTheCardItWasMadeOf) {
  QM_FIXTURE(fixture, "scan_writer_fat16");
  if (qmtest::RunCommand("command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null") != 0) {
    GTEST_SKIP() << "mkfs.fat and mtools are needed";
  }
  qmtest::TempDir work;
  const std::string card = (work.path() / "card.img").string();
  const std::string saved = (work.path() / "card.qms").string();
  fs::copy_file(fixture, card);
  Outcome scan = Recover("scan '" + card + "' --save '" + saved + "'");
  ASSERT_EQ(scan.code, 0) << scan.out << scan.err;

  // Formatted with the same geometry and label, then new photos.
  const fs::path orig = qmtest::FixtureDir(fixture) / "orig";
  const std::string fresh = (work.path() / "NEW1.JPG").string();
  ASSERT_EQ(qmtest::RunCommand("head -c 40000 /dev/urandom > '" + fresh + "' && mkfs.fat -F 16 -s 4 -n WRITER -i 2468ace0 '" +
                               card + "' >/dev/null && MTOOLS_SKIP_CHECK=1 mcopy -i '" + card + "' '" + fresh + "' ::"),
            0);
  const fs::path refusedTarget = work.path() / "refused";
  Outcome refused = Recover("recover --session '" + saved + "' --to '" + refusedTarget.string() + "'");
  EXPECT_EQ(refused.code, 3) << refused.out << refused.err;
  EXPECT_TRUE(Has(refused.err, "its file-system areas differ at sectors 0-")) << refused.err;
  EXPECT_FALSE(fs::exists(refusedTarget)) << "nothing is written before the check";
  // Forced, the files whose clusters the new photos took are not saved
  // with the new photos' bytes.
  Outcome reused = Recover("recover --session '" + saved + "' --to '" + refusedTarget.string() + "' --force");
  EXPECT_EQ(reused.code, 4) << reused.out << reused.err;
  EXPECT_TRUE(Has(reused.out, "IMG_0001.JPG: changed since the scan\n")) << reused.out;
  for (auto& e : fs::recursive_directory_iterator(refusedTarget)) {
    if (!e.is_regular_file()) continue;
    const std::string sum = qmtest::Sha256OfFile(e.path().string());
    EXPECT_NE(sum, qmtest::Sha256OfFile(fresh)) << e.path();
  }

  // The same card as scanned, but for the first cluster of one photo.
  fs::remove(card);
  fs::remove_all(refusedTarget);
  fs::copy_file(fixture, card);
  const uint64_t sector = FirstSectorOf(fixture, "DCIM/100CANON/IMG_0002.JPG");
  ASSERT_GT(sector, 0u);
  ASSERT_EQ(qmtest::RunCommand("dd if=/dev/urandom of='" + card + "' bs=512 seek=" + std::to_string(sector) +
                               " count=4 conv=notrunc status=none"),
            0);
  const fs::path target = work.path() / "out";
  Outcome plain = Recover("recover --session '" + saved + "' --to '" + target.string() + "'");
  EXPECT_EQ(plain.code, 3) << "the sampled MiB differ: " << plain.out << plain.err;
  Outcome forced = Recover("recover --session '" + saved + "' --to '" + target.string() + "' --force");
  EXPECT_EQ(forced.code, 4) << forced.out << forced.err;
  EXPECT_TRUE(Has(forced.out, "IMG_0002.JPG: changed since the scan\n")) << forced.out;
  EXPECT_EQ(qmtest::CountOccurrences(forced.out, "changed since the scan"), 1u) << forced.out;
  EXPECT_FALSE(Has(forced.out, "IMG_0002.JPG\n")) << forced.out;
  for (const std::string name : {"DCIM/100CANON/IMG_0001.JPG", "notes/thousand.bin", "readonly.txt"}) {
    std::string onCard = name;
    std::transform(onCard.begin(), onCard.end(), onCard.begin(), ::toupper);
    EXPECT_EQ(qmtest::Sha256OfFile((target / "1 FAT16" / onCard).string()), qmtest::Sha256OfFile((orig / name).string()))
        << name;
  }
  EXPECT_FALSE(fs::exists(target / "1 FAT16/DCIM/100CANON/IMG_0002.JPG"));
}

// A scan file of the older format has no checksums of the file systems;
// it is still read, with a warning.
TEST(TrustRun, AnOlderScanFileIsReadWithAWarning) {
  const fs::path old = fs::path(qmtest::SourceDir()) / "tests/fuzz/corpus/scan_file";
  std::string v1;
  for (auto& e : fs::directory_iterator(old)) {
    const std::vector<uint8_t> bytes = qmtest::ReadFileBytes(e.path().string());
    if (bytes.size() > 64 && bytes[0] == 'Q' && bytes[8] == 1) {
      v1 = e.path().string();
      break;
    }
  }
  if (v1.empty()) GTEST_SKIP() << "no format 1 scan file in the corpus";
  Outcome r = Recover("scan --session '" + v1 + "'");
  if (Has(r.err, "is damaged") || Has(r.err, "is not a Quillmark")) GTEST_SKIP() << "the corpus file is no whole scan";
  EXPECT_TRUE(Has(r.err, "holds no checksums of the scanned file systems")) << r.out << r.err;
}

// Every path the command writes is checked before the scan.
TEST(TrustRun, WritePathsAreCheckedBeforeTheScan) {
  QM_FIXTURE(image, "scan_raw_only");
  qmtest::TempDir work;
  const std::string file = (work.path() / "file").string();
  std::ofstream(file) << "x";
  struct Case {
    std::string args;
    std::string says;
  };
  const Case cases[] = {
      {"recover '" + image + "' --to '" + file + "'", "is not a folder that can be created"},
      {"recover '" + image + "' --to '" + work.str() + "/out' --json '" + work.str() + "'", "is a folder, not a file"},
      {"scan '" + image + "' --json '" + file + "/x.json'", "cannot be written"},
      {"scan '" + image + "' --save /proc/self/x.qms", "cannot be written"},
  };
  for (const Case& c : cases) {
    Outcome r = Recover(c.args);
    EXPECT_EQ(r.code, 3) << c.args << "\n" << r.out << r.err;
    EXPECT_TRUE(Has(r.err, c.says)) << c.args << "\n" << r.err;
    EXPECT_FALSE(Has(r.out, "Scanned ")) << "refused before the scan: " << r.out;
  }
  EXPECT_FALSE(fs::exists(work.path() / "out"));
}

// --json into a mount of the scanned card (fusefat over a loop device), and
// a second loop device over the card's image as the source: both refused,
// and the card is not changed.
TEST(TrustRun, NothingIsWrittenOntoTheScannedCardThroughAnotherPath) {
  if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  if (qmtest::RunCommand("command -v fusefat >/dev/null") != 0) GTEST_SKIP() << "fusefat is not installed";
  QM_FIXTURE(fixture, "scan_writer_fat16");
  qmtest::TempDir work;
  const std::string card = (work.path() / "card.img").string();
  fs::copy_file(fixture, card);
  const fs::path mnt = work.path() / "mnt";
  fs::create_directory(mnt);
  Loop mounted(card, false);
  if (mounted.Node().empty()) GTEST_SKIP() << "no free loop device";
  if (!mounted.MountFat(mnt)) GTEST_SKIP() << "fusefat cannot mount here";
  Loop second(card, true);
  if (second.Node().empty()) GTEST_SKIP() << "no second free loop device";
  const std::string sum = qmtest::Sha256OfFile(card);
  const std::string json = (mnt / "report.json").string();
  for (const std::string& source : {card, second.Node()}) {
    SCOPED_TRACE(source);
    Outcome scan = Recover("scan " + source + " --json '" + json + "'");
    EXPECT_EQ(scan.code, 3) << scan.out << scan.err;
    EXPECT_TRUE(Has(scan.err, "is on the disk being scanned")) << scan.err;
    Outcome recover = Recover("recover " + source + " --to '" + work.str() + "/out' --json '" + json + "'");
    EXPECT_EQ(recover.code, 3) << recover.out << recover.err;
    Outcome target = Recover("recover " + source + " --to '" + (mnt / "saved").string() + "'");
    EXPECT_EQ(target.code, 3) << target.out << target.err;
    EXPECT_TRUE(Has(target.err, "is on the disk being recovered")) << target.err;
  }
  EXPECT_FALSE(fs::exists(json));
  EXPECT_FALSE(fs::exists(mnt / "saved"));
  EXPECT_FALSE(fs::exists(work.path() / "out"));
  EXPECT_EQ(qmtest::Sha256OfFile(card), sum) << "the card is only read";
}

// A card pulled mid-scan: what was read is listed and saved in the scan
// file, the run ends with a device error that says how far it got, and the
// saved scan recovers the files from the card once it answers again.
TEST(TrustRun, ACardPulledMidScanEndsWithADeviceErrorAndKeepsWhatWasFound) {
  QM_FIXTURE(card, "scan_writer_fat16");
  qmtest::TempDir work;
  const std::string saved = (work.path() / "pulled.qms").string();
  {
    // Gone from 2 MiB on, inside the first block the scan reads, past every
    // file of the card.
    QM_BAD_VIEW(view, card, "4096:100000:gone");
    Outcome r = Recover("scan '" + view.path() + "' --list --save '" + saved + "'");
    EXPECT_EQ(r.code, 3) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "stopped answering at 2.1 MB of 16.8 MB")) << r.err;
    EXPECT_FALSE(Has(r.out, "Nothing found")) << r.out;
    EXPECT_TRUE(Has(r.out, "IMG_0001.JPG")) << r.out;
    ASSERT_TRUE(fs::exists(saved));
    Outcome recover = Recover("recover '" + view.path() + "' --to '" + work.str() + "/direct'");
    EXPECT_EQ(recover.code, 3) << recover.out << recover.err;
    EXPECT_TRUE(Has(recover.err, "nothing was saved")) << recover.err;
  }
  const fs::path target = work.path() / "later";
  Outcome later =
      Recover("recover --session '" + saved + "' --source '" + card + "' --to '" + target.string() + "' --force");
  EXPECT_TRUE(later.code == 0 || later.code == 4) << later.out << later.err;
  const fs::path orig = qmtest::FixtureDir(card) / "orig";
  EXPECT_EQ(qmtest::Sha256OfFile((target / "1 FAT16/DCIM/100CANON/IMG_0001.JPG").string()),
            qmtest::Sha256OfFile((orig / "DCIM/100CANON/IMG_0001.JPG").string()));
}

// The temporary files of a killed run go with the next run into the folder.
TEST(TrustRun, TheNextRunRemovesTheTemporaryFilesOfAKilledOne) {
  QM_FIXTURE(image, "scan_raw_only");
  qmtest::TempDir work;
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  const fs::path killed = work.path() / "Raw Files";
  fs::create_directory(killed);
  const fs::path left = killed / (".quillmark-" + std::to_string(pid) + "-0.part");
  std::ofstream(left) << "half a photo";
  Outcome r = Recover("recover '" + image + "' --to '" + work.str() + "'");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_FALSE(fs::exists(left));
  EXPECT_EQ(FilesBelow(work.path()), 4u);
}
