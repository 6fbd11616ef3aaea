/*
 * Checks the combined scan with a fake device whose sectors carry their own numbers and with
 * engines that log every call. The tests cover how blocks of 6,144 sectors are cut into
 * 1,024-sector slices handed to each engine in turn, how progress and cancelling are reported, and
 * how an engine's exception or a lack of memory ends a block or the whole sweep. RecordingEngine
 * reads the last sector of each slice through the device it was given, so the log shows the order
 * of calls and lastSectorSeen shows that data arrives through the ring. Scan drives two engines
 * through CIntelligentSearchController, and other tests call RunCombinedScan directly.
 * RankPartitions' scores and order are checked last.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "fs/IFileSystemSearchController.h"
#include "fs/ScanStatistics.h"
#include "fs/SearchedPartitionInfo.h"
#include "scan/CombinedScan.h"
#include "scan/IIntelligentSearchCallback.h"
#include "scan/IntelligentSearchController.h"
#include "scan/RankPartitions.h"
#include "storage/IStorageDev.h"

namespace {

// Sector s holds the value s in its first eight bytes.
class CountingDevice : public IStorageDev {
public:
  explicit CountingDevice(uint64_t sectors) : sectors_(sectors) {}
  // Fills only sectors before the end. A read that starts inside the device but runs past it still
  // returns true and leaves the rest of the buffer untouched.
  bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
    if (first >= sectors_) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    for (uint64_t i = 0; i < count && first + i < sectors_; ++i) {
      std::memset(out + i * 512, 0, 512);
      uint64_t v = first + i;
      std::memcpy(out + i * 512, &v, sizeof v);
    }
    return true;
  }
  uint64_t GetSectorCount() override { return sectors_; }
  int GetDeviceType() override { return DEVICE_DISK; }

private:
  uint64_t sectors_;
};

class RecordingEngine : public IFileSystemSearchController {
public:
  explicit RecordingEngine(std::vector<std::string>* log, const char* name, bool throws = false,
                           bool runsOutOfMemory = false)
      : log_(log), name_(name), throws_(throws), runsOutOfMemory_(runsOutOfMemory) {}
  void SetDevice(IStorageDev* d) override {
    device = d;
    deviceType = d ? d->GetDeviceType() : -1;
  }
  void SetBlockSectors(int s) override { blockSectors = s; }
  void BeginSearch() override { log_->push_back(name_ + " begin"); }
  void EndSearch() override { log_->push_back(name_ + " end"); }
  // Logs the slice, then reads its last sector through the handed device and keeps the number
  // found there in lastSectorSeen. Any throw comes after the log and the read, so a failing slice
  // is still logged.
  int SearchBlock(uint64_t first, uint64_t count, ScanStatistics*) override {
    log_->push_back(name_ + " " + std::to_string(first) + "+" + std::to_string(count));
    // The block's sectors read back through the ring.
    std::vector<uint8_t> buf(512);
    uint64_t v = 0;
    if (device->ReadSectors(buf.data(), first + count - 1, 1)) std::memcpy(&v, buf.data(), sizeof v);
    lastSectorSeen = v;
    if (throws_) throw std::runtime_error("engine failure");
    if (runsOutOfMemory_) throw std::bad_alloc();
    return 1;
  }
  // Each call reports one partition with evidence score 3, and the tests delete what
  // RunCombinedScan returns.
  void CollectPartitions(std::vector<CSearchedPartitionInfo*>& out) override {
    auto* p = new CSearchedPartitionInfo;
    p->evidenceScore = 3;
    out.push_back(p);
  }
  void SetRawFileSet(IIterator<CRawFileInfo*>*) override {}
  int GetEngineKind() const override { return 1; }
  CFileNode* BuildDirectoryTree(CSearchedPartitionInfo*, IStorageDev*, int, const std::vector<int>*,
                                const std::vector<int>*, IDIRBuildCallback*) override {
    return nullptr;
  }
  bool SupportsFileSystem(int) const override { return false; }

  IStorageDev* device = nullptr;
  int deviceType = -1;
  int blockSectors = 0;
  uint64_t lastSectorSeen = ~0ull;

private:
  std::vector<std::string>* log_;
  std::string name_;
  bool throws_;
  bool runsOutOfMemory_;
};

class Callback : public IIntelligentSearchCallback {
public:
  void SetPosition(uint64_t p) override { positions.push_back(p); }
  void SetRange(uint64_t lo, uint64_t hi) override { range = {lo, hi}; }
  // With cancelAfter at -1 this never cancels. Otherwise it cancels once more than cancelAfter
  // positions are reported, so 0 cancels right after the first position.
  int IsCancelled() override { return cancelAfter >= 0 && static_cast<int>(positions.size()) > cancelAfter; }
  void PumpMessages() override {}
  void GetStatistics(ScanStatistics*) override {}
  void SetStatistics(const ScanStatistics*) override {}
  std::vector<uint64_t> positions;
  std::pair<uint64_t, uint64_t> range{99, 99};
  int cancelAfter = -1;
};

// Expects Run to return 1 and each engine to receive 1,024-sector slices. When firstThrows is set,
// engine a throws on every slice.
std::vector<std::string> Scan(uint64_t sectors, Callback* cb, bool firstThrows = false) {
  std::vector<std::string> log;
  CountingDevice dev(sectors);
  RecordingEngine a(&log, "a", firstThrows), b(&log, "b");
  CIntelligentSearchController c;
  c.SetDevice(&dev);
  c.AddEngine(&a);
  c.AddEngine(&b);
  EXPECT_EQ(c.Run(cb), 1);
  EXPECT_EQ(a.blockSectors, 1024);
  // The ring device lives only for the run, so its kind is taken when it is handed over.
  EXPECT_EQ(a.deviceType, DEVICE_CACHE);
  return log;
}

// In a child process: scans with room for the scan's worker but not for the
// ring's 60 MiB. 0 when the scan ended for want of memory before any
// engine began. Not run under the address sanitizer.
[[maybe_unused]] int ScanWithLittleAddressSpace() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  // statm's first field is the process's total size in pages. The limit allows that plus 32 MiB,
  // enough for the scan's worker but below the ring's 60 MiB.
  const rlim_t room = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + (32ull << 20);
  const rlimit limit{room, room};
  setrlimit(RLIMIT_AS, &limit);
  std::vector<std::string> log;
  CountingDevice dev(6144);
  RecordingEngine a(&log, "a");
  std::vector<IFileSystemSearchController*> engines{&a};
  std::vector<CSearchedPartitionInfo*> found;
  SweepDamage damage;
  RunCombinedScan(&dev, engines, found, nullptr, &damage);
  return damage.outOfMemory && log.empty() ? 0 : 1;
}

// What engines a and b log for the sectors first..first + count: slices of
// 1,024 sectors, both engines on one slice before the next.
std::vector<std::string> Slices(uint64_t first, uint64_t count) {
  std::vector<std::string> log;
  // For example, Slices(6144, 1) gives "a 6144+1" and then "b 6144+1", one short final slice.
  for (uint64_t at = first; at < first + count; at += 1024) {
    const std::string slice = std::to_string(at) + "+" + std::to_string(std::min<uint64_t>(1024, first + count - at));
    log.push_back("a " + slice);
    log.push_back("b " + slice);
  }
  return log;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace

TEST(CombinedScan, BlocksReachEveryEngineInOrder) {
  Callback cb;
  auto log = Scan(6145, &cb);
  // 6,145 sectors make one full block of 6,144 and a block of one sector. The range 0 to 2 and the
  // positions 0 and 1 count blocks, not sectors.
  EXPECT_EQ(log, Joined({{"a begin", "b begin"}, Slices(0, 6144), Slices(6144, 1), {"a end", "b end"}}));
  EXPECT_EQ(cb.range, (std::pair<uint64_t, uint64_t>{0, 2}));
  EXPECT_EQ(cb.positions, (std::vector<uint64_t>{0, 1}));
}

TEST(CombinedScan, EmptyDeviceStillBeginsAndEnds) {
  Callback cb;
  auto log = Scan(0, &cb);
  // With no blocks both engines still begin and end, the range is 0 to 0, and no position is
  // reported.
  EXPECT_EQ(log, (std::vector<std::string>{"a begin", "b begin", "a end", "b end"}));
  EXPECT_EQ(cb.range, (std::pair<uint64_t, uint64_t>{0, 0}));
}

TEST(CombinedScan, CancelInFirstBlockStillDeliversItAndEnds) {
  Callback cb;
  cb.cancelAfter = 0;
  // Cancelling after the first position still delivers all of the first block's slices to both
  // engines, then ends without the other two blocks.
  auto log = Scan(3 * 6144, &cb);
  EXPECT_EQ(log, Joined({{"a begin", "b begin"}, Slices(0, 6144), {"a end", "b end"}}));
}

TEST(CombinedScan, ThrowingEngineLosesTheRestOfTheBlockOnly) {
  auto log = Scan(6144 * 2, nullptr, true);
  // Engine a throws on its first slice of each block, so the rest of that block, a's later slices
  // and all of b's, is skipped. The next block starts again with a.
  EXPECT_EQ(log, (std::vector<std::string>{"a begin", "b begin", "a 0+1024", "a 6144+1024", "a end", "b end"}));
}

TEST(CombinedScan, EnginesReadTheBlockThroughTheRing) {
  std::vector<std::string> log;
  CountingDevice dev(20000);
  RecordingEngine a(&log, "a");
  std::vector<IFileSystemSearchController*> engines{&a};
  std::vector<CSearchedPartitionInfo*> found;
  RunCombinedScan(&dev, engines, found, nullptr);
  // The last slice of 20,000 sectors ends at sector 19,999, and the engine read that number back
  // through the ring. The single partition, evidence 3, is the best and so scores 1.0.
  EXPECT_EQ(a.lastSectorSeen, 19999u);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_DOUBLE_EQ(found[0]->score, 1.0);
  for (auto* p : found) delete p;
}

TEST(CombinedScan, MemoryRunningOutInAnEngineEndsTheSweep) {
  std::vector<std::string> log;
  CountingDevice dev(3 * 6144);
  RecordingEngine a(&log, "a", false, true), b(&log, "b");
  std::vector<IFileSystemSearchController*> engines{&a, &b};
  std::vector<CSearchedPartitionInfo*> found;
  SweepDamage damage;
  RunCombinedScan(&dev, engines, found, nullptr, &damage);
  EXPECT_TRUE(damage.outOfMemory);
  // bad_alloc in a's first slice stops the sweep at once, so b never gets a slice, yet both
  // engines are still ended.
  EXPECT_EQ(log, (std::vector<std::string>{"a begin", "b begin", "a 0+1024", "a end", "b end"}));
  for (auto* p : found) delete p;
}

TEST(CombinedScan, NoMemoryForTheRingEndsTheScanWithoutACrash) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#else
  // The threadsafe style re-runs the test binary in the child instead of only forking, so the
  // child starts without the parent's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // _Exit hands the scan's result to the parent as the exit code without running destructors or
  // atexit handlers.
  EXPECT_EXIT(std::_Exit(ScanWithLittleAddressSpace()), ::testing::ExitedWithCode(0), "");
#endif
}

TEST(RankPartitions, ScoresByLogOfEvidenceAndKeepsTiesInOrder) {
  struct Case {
    std::vector<std::array<int64_t, 3>> evidence;  // matchedFolders, identifiedFiles, evidenceScore
    std::vector<double> scores;                    // in input order
    std::vector<int> order;                        // input indices, best first
  };
  const Case cases[] = {
      {{{0, 0, 1}, {0, 0, 0}, {0, 0, 1}}, {1.0, 0.0, 1.0}, {0, 2, 1}},  // values 0/1: denominator 1
      {{{0, 0, 2}, {1, 1, 0}, {0, 0, 8}}, {std::log(2) / std::log(32), 1.0, std::log(8) / std::log(32)}, {1, 2, 0}},
      {{}, {}, {}},
  };
  for (const auto& c : cases) {
    // parts is sized up front so the pointers in list stay valid while they are used.
    std::vector<CSearchedPartitionInfo> parts(c.evidence.size());
    std::vector<CSearchedPartitionInfo*> list;
    for (size_t i = 0; i < parts.size(); ++i) {
      parts[i].matchedFolders = c.evidence[i][0];
      parts[i].identifiedFiles = c.evidence[i][1];
      parts[i].evidenceScore = c.evidence[i][2];
      list.push_back(&parts[i]);
    }
    RankPartitions(list);
    for (size_t i = 0; i < parts.size(); ++i) EXPECT_NEAR(parts[i].score, c.scores[i], 1e-12);
    for (size_t k = 0; k < list.size(); ++k) EXPECT_EQ(list[k], &parts[c.order[k]]);
  }
}
