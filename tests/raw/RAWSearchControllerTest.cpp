/*
 * Drives the signature engine over small in-memory devices with probe analysers whose answers and
 * sizing each test sets, then checks which sectors became records and with what type and size.
 * BeginSearchWith registers the probes' signatures, which the engine keeps sorted by key.
 * SearchBlock then matches each sector, asks the matching analysers in that order and stores hits
 * in the set through the iterator. SetRawFileSet and SetDevice are called before the search
 * begins. The last test instead lets the ring controller call BeginSearch and read the blocks
 * itself.
 */
#include "raw/RAWSearchController.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "MemoryDev.h"
#include "fs/ScanOptions.h"
#include "fs/ScanStatistics.h"
#include "scan/IntelligentSearchController.h"

namespace {

// An analyser whose signature, answer and size walk a test chooses.
class ProbeAnalyser : public IRawFileAnalyser {
public:
  // Sizes makes ComputeSize succeed, Fails makes it return 0 and Throws makes it raise, each only
  // after it has set the size to 4,096.
  enum class Walk { Sizes, Fails, Throws };

  // offset is where in the sector the signature must stand; 0 means at its first byte.
  ProbeAnalyser(int32_t type, std::vector<uint8_t> signature, bool accept, Walk walk = Walk::Sizes, uint32_t offset = 0)
      : IRawFileAnalyser(type), signature_(std::move(signature)), accept_(accept), walk_(walk), offset_(offset) {}

  void RegisterSignatures(std::vector<SignatureEntry>& list) override {
    list.push_back(SignatureEntry{signature_, this, offset_});
  }
  // Counts every call, so tests can tell which sectors and which analysers were asked. Accepting
  // with 0x55 at byte 2 gives the size in the header, which spares the walk.
  int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) override {
    ++checks;
    record->fileType = GetType();
    if (accept_ && sector[2] == 0x55) record->size = 512;  // the header tells the size
    return accept_ ? 1 : 0;
  }
  // Sets 4,096 before failing or throwing, so a recorded size of 0 shows the engine dropped what a
  // failed walk left behind.
  int ComputeSize(CRawFileInfo* record, IStorageDev*) override {
    ++walks;
    record->size = 4096;
    if (walk_ == Walk::Throws) throw std::runtime_error("walk");
    return walk_ == Walk::Fails ? 0 : 1;
  }

  int checks = 0;
  int walks = 0;

private:
  std::vector<uint8_t> signature_;
  bool accept_;
  Walk walk_;
  uint32_t offset_;
};

// The set is declared before the iterator that points at it and before the engine that writes
// through that iterator.
struct Scan {
  CRawFileSet set;
  SetIterator iterator{&set};
  ScanStatistics statistics;
  CRAWSearchController engine;

  // Runs the engine over the device the way a scan does, through the ring.
  void Run(IStorageDev* device, AnalyserList analysers) {
    engine.SetRawFileSet(&iterator);
    engine.SetDevice(device);
    engine.BeginSearchWith(std::move(analysers));
    engine.SearchBlock(0, device->GetSectorCount(), &statistics);
  }
};

// Fill byte 0x11 matches no probe signature, so hits come only from what Put writes.
std::vector<uint8_t> Sectors(size_t n) { return std::vector<uint8_t>(n * kSectorSize, 0x11); }

void Put(std::vector<uint8_t>& bytes, size_t sector, std::initializer_list<uint8_t> head, size_t at = 0) {
  std::copy(head.begin(), head.end(), bytes.begin() + sector * kSectorSize + at);
}

}  // namespace

// Sector 0 holds four zero bytes and is skipped before any analyser. Sectors 1 and 2 start with 0,
// 0 but differ after it, so the {0, 0} probe is asked twice; sector 3 is all 0x11.
TEST(RAWSearchController, FourZeroBytesNeverReachAnAnalyser) {
  auto bytes = Sectors(4);
  Put(bytes, 0, {0, 0, 0, 0});
  Put(bytes, 1, {0, 0, 1, 0});
  Put(bytes, 2, {0, 0, 0, 1});
  qmtest::CMemoryDev device(bytes);
  auto probe = std::make_unique<ProbeAnalyser>(31, std::vector<uint8_t>{0, 0}, true);
  ProbeAnalyser* p = probe.get();
  AnalyserList list;
  list.push_back(std::move(probe));
  Scan scan;
  scan.Run(&device, std::move(list));
  EXPECT_EQ(p->checks, 2);
  EXPECT_EQ(scan.set.Find(0), nullptr);
  EXPECT_NE(scan.set.Find(1), nullptr);
  EXPECT_NE(scan.set.Find(2), nullptr);
}

TEST(RAWSearchController, EqualKeysAreAskedInRegistrationOrderUntilOneAccepts) {
  auto bytes = Sectors(8);  // room for the 4,096 bytes the probes give
  Put(bytes, 0, {'I', 'I', '*', 0});
  qmtest::CMemoryDev device(bytes);
  AnalyserList list;
  list.push_back(std::make_unique<ProbeAnalyser>(15, std::vector<uint8_t>{'I', 'I'}, false));
  list.push_back(std::make_unique<ProbeAnalyser>(8, std::vector<uint8_t>{'B', 'M'}, true));  // a higher key, earlier
  list.push_back(std::make_unique<ProbeAnalyser>(69, std::vector<uint8_t>{'I', 'I', '*'}, true));
  list.push_back(std::make_unique<ProbeAnalyser>(59, std::vector<uint8_t>{'I', 'I', '*', 0}, true));
  list.push_back(std::make_unique<ProbeAnalyser>(27, std::vector<uint8_t>{'G', 'I'}, true));  // a lower key, last
  // list[3] is type 59, registered after 69, and its signature shares its first two bytes with
  // 69's.
  auto* first = static_cast<ProbeAnalyser*>(list[0].get());
  auto* last = static_cast<ProbeAnalyser*>(list[3].get());
  Scan scan;
  scan.Run(&device, std::move(list));

  const auto& sigs = scan.engine.Signatures();
  // Little-endian keys: "GI" 0x4947, "II" 0x4949, "BM" 0x4D42.
  std::vector<int32_t> order;
  for (const SignatureEntry& e : sigs) order.push_back(e.analyser->GetType());
  // Sorted by the 16-bit key of the first two bytes and stable for equal keys: 27 first, then the
  // II group in registration order, and 8 last although it was registered second.
  EXPECT_EQ(order, (std::vector<int32_t>{27, 15, 69, 59, 8}));

  // At sector 0, type 15 rejects after one check and 69 accepts, so 59 is never asked. Byte 2 is
  // '*', not 0x55, so the walk gives 4,096.
  const CRawFileInfo* r = scan.set.Find(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(first->checks, 1);
  EXPECT_EQ(last->checks, 0);  // the search ends at the first hit
  EXPECT_EQ(r->analyserType, 69);
  EXPECT_EQ(r->fileType, 69);
  EXPECT_EQ(r->size, 4096u);
}

TEST(RAWSearchController, HitsAreCountedAndSizedUnlessTheWalkFailsOrThrows) {
  auto bytes = Sectors(16);  // room for the 4,096 bytes the probes give
  Put(bytes, 1, {'A', 'A', 0x55});  // sized by its header: no walk
  Put(bytes, 2, {'A', 'A'});
  Put(bytes, 3, {'B', 'B'});        // walk fails after setting a size
  Put(bytes, 5, {'C', 'C'});        // walk throws
  Put(bytes, 6, {'A', 'A'});        // a hit inside the file found at sector 2
  qmtest::CMemoryDev device(bytes);
  AnalyserList list;
  list.push_back(std::make_unique<ProbeAnalyser>(32, std::vector<uint8_t>{'A', 'A'}, true));
  list.push_back(std::make_unique<ProbeAnalyser>(46, std::vector<uint8_t>{'B', 'B'}, true, ProbeAnalyser::Walk::Fails));
  list.push_back(std::make_unique<ProbeAnalyser>(27, std::vector<uint8_t>{'C', 'C'}, true, ProbeAnalyser::Walk::Throws));
  auto* a = static_cast<ProbeAnalyser*>(list[0].get());
  Scan scan;
  scan.Run(&device, std::move(list));

  // Five records, at sectors 1, 2, 3, 5 and 6. Sector 1 is sized by its header, so only 2 and 6
  // reach the AA walk. A walk that fails or throws keeps its record with size 0. Sector 6 is
  // recorded although it lies within sectors 2 to 9 of the 4,096-byte file found at 2.
  ASSERT_EQ(scan.set.Size(), 5u);
  EXPECT_EQ(scan.statistics.counters[STAT_FILES_IDENTIFIED], 5u);
  EXPECT_EQ(scan.statistics.counters[STAT_TOTAL_FILES], 5u);
  EXPECT_EQ(a->walks, 2);
  EXPECT_EQ(scan.set.Find(1)->size, 512u);
  EXPECT_EQ(scan.set.Find(2)->size, 4096u);
  EXPECT_EQ(scan.set.Find(3)->size, 0u);
  EXPECT_EQ(scan.set.Find(5)->size, 0u);
  EXPECT_EQ(scan.set.Find(6)->size, 4096u);
  EXPECT_EQ(scan.set.Find(6)->startSector, 6u);
}

TEST(RAWSearchController, OffsetSignaturesAreMatchedWhereTheyStand) {
  auto bytes = Sectors(3);
  Put(bytes, 0, {'u', 's', 't', 'a', 'r'});          // at the start: not a tar header
  Put(bytes, 1, {'u', 's', 't', 'a', 'r'}, 257);     // where tar keeps it
  Put(bytes, 2, {'n', 'o', 'w'});
  qmtest::CMemoryDev device(bytes);
  AnalyserList list;
  list.push_back(
      std::make_unique<ProbeAnalyser>(58, std::vector<uint8_t>{'u', 's', 't', 'a', 'r'}, true, ProbeAnalyser::Walk::Sizes, 257));
  Scan scan;
  scan.Run(&device, std::move(list));
  // The signature at byte 0 of sector 0 and the other bytes of sector 2 give nothing; only sector
  // 1, with the signature at byte 257, is recorded.
  EXPECT_EQ(scan.set.Size(), 1u);
  EXPECT_NE(scan.set.Find(1), nullptr);
}

TEST(RAWSearchController, NoTypesMeansNoAnalysersAndNoFiles) {
  ScanOptions& options = GetScanOptions();
  auto saved = options.rawFileTypes;
  // With no type selected, BeginSearch builds no analysers. The JPEG header in sector 0 then
  // matches nothing, while SearchBlock still returns 1.
  options.rawFileTypes.clear();
  auto bytes = Sectors(2);
  Put(bytes, 0, {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'});
  qmtest::CMemoryDev device(bytes);
  Scan scan;
  scan.engine.SetRawFileSet(&scan.iterator);
  scan.engine.SetDevice(&device);
  scan.engine.BeginSearch();
  EXPECT_EQ(scan.engine.SearchBlock(0, 2, &scan.statistics), 1);
  EXPECT_TRUE(scan.engine.Analysers().empty());
  EXPECT_EQ(scan.set.Size(), 0u);
  // Restores the shared options, which later tests read.
  options.rawFileTypes = saved;
}

TEST(RAWSearchController, ReadsTheRingsCurrentBlockAcrossBlockBoundaries) {
  // 6144-sector blocks: hits on both sides of the first boundary and in the
  // short last block.
  auto bytes = Sectors(6144 * 2 + 7);
  // 6143 and 6144 stand on either side of the first boundary, 12288 opens the short third block of
  // 7 sectors and 12294 is the device's last sector.
  for (size_t s : {0, 6143, 6144, 12288, 12294}) Put(bytes, s, {'A', 'A'});
  qmtest::CMemoryDev device(bytes);
  AnalyserList list;
  list.push_back(std::make_unique<ProbeAnalyser>(32, std::vector<uint8_t>{'A', 'A'}, true));

  // The controller calls BeginSearch itself, so the override hands it the probe instead of the
  // analysers built from the options.
  struct Injected : CRAWSearchController {
    AnalyserList pending;
    void BeginSearch() override { BeginSearchWith(std::move(pending)); }
  } engine;
  engine.pending = std::move(list);
  CRawFileSet set;
  SetIterator iterator(&set);
  engine.SetRawFileSet(&iterator);
  CIntelligentSearchController controller;
  controller.SetDevice(&device);
  controller.AddEngine(&engine);
  ASSERT_EQ(controller.Run(nullptr), 1);

  std::vector<uint64_t> starts;
  // The iterator yields one record per hit, in ascending start sector.
  for (iterator.First(); !iterator.AtEnd(); iterator.Next()) starts.push_back(iterator.Current()->startSector);
  EXPECT_EQ(starts, (std::vector<uint64_t>{0, 6143, 6144, 12288, 12294}));
  EXPECT_EQ(controller.Statistics().counters[STAT_TOTAL_FILES], 5u);
}
