// Truncated and damaged copies of the real files the walks size: whatever
// the damage, no walk crashes or gives a size beyond the device's end or
// the largest raw file size, and the cases that matter end where they
// should.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "CarveProbe.h"
#include "MemoryDev.h"
#include "TestSupport.h"
#include "fs/ScanOptions.h"
#include "fs/ScanStatistics.h"
#include "raw/AnalyserRegistry.h"
#include "raw/RAWSearchController.h"

namespace {

using qmtest::ManifestEntry;

struct Carved {
  bool hit = false;
  uint64_t size = 0;
  int32_t type = 0;
  uint64_t start = 0;  // where the file begins, which the analyser may place before the header
};

// As the engine asks them: the analysers of the code in turn, the first
// that accepts the sector at start sizes the file laid there.
Carved Carve(int32_t code, const std::vector<uint8_t>& bytes, uint64_t start = 0) {
  AnalyserList list;
  CreateAnalysers({code}, list);
  qmtest::CMemoryDev device(bytes);
  Carved out;
  if ((start + 1) * 512 > device.Bytes().size()) return out;
  for (auto& analyser : list) {
    CRawFileInfo record;
    record.startSector = start;
    if (analyser->CheckHeader(device.Bytes().data() + start * 512, &record, nullptr) == 0) continue;
    out.hit = true;
    // A size the header gives is cut by the engine; a walk must cut its own.
    if (record.size != 0) CapCarvedSize(&record, device.GetSectorCount());
    if (record.size == 0 && analyser->ComputeSize(&record, &device) == 0) record.size = 0;
    out.size = record.size;
    out.type = record.fileType;
    out.start = record.startSector;
    break;
  }
  return out;
}

// The sector whose header the code's analysers take: the first, except for
// formats whose mark stands further in (an ISO image's volume descriptor).
uint64_t HeaderSector(int32_t code, const std::vector<uint8_t>& bytes) {
  for (uint64_t s = 0; (s + 1) * 512 <= bytes.size() && s < 128; ++s) {
    if (Carve(code, bytes, s).hit) return s;
  }
  return 0;
}

// Each damage is applied around the header at byte at.
struct Damage {
  const char* what;
  std::function<void(std::vector<uint8_t>&, size_t at)> apply;
};

std::vector<Damage> Damages() {
  auto shorter = [](size_t n) {
    return [n](std::vector<uint8_t>& b, size_t) { b.resize(b.size() > n ? b.size() - n : 0); };
  };
  std::vector<Damage> d = {
      {"cut to its first sector", [](auto& b, size_t at) { b.resize(std::min(b.size(), at + 512)); }},
      {"cut in half", [](auto& b, size_t) { b.resize(b.size() / 2); }},
      {"cut one byte short", shorter(1)},
      {"cut 100 bytes short", shorter(100)},
  };
  // Every length or offset field near the start set to all ones, in turn.
  for (size_t field = 4; field < 160; field += 4) {
    d.push_back({"a 32-bit field all ones", [field](auto& b, size_t at) {
                   for (size_t i = at + field; i < at + field + 4 && i < b.size(); ++i) b[i] = 0xFF;
                 }});
  }
  d.push_back({"the second sector all ones", [](auto& b, size_t at) {
                 for (size_t i = at + 512; i < at + 1024 && i < b.size(); ++i) b[i] = 0xFF;
               }});
  // Walks that run on through the whole file meet damage in its middle.
  d.push_back({"a run of ones in the middle", [](auto& b, size_t) {
                 for (size_t i = b.size() / 2; i < b.size() / 2 + 64 && i < b.size(); ++i) b[i] = 0xFF;
               }});
  return d;
}

class WalkLimits : public ::testing::Test {
protected:
  void SetUp() override { saved_ = GetScanOptions().maxRawFileSize; }
  void TearDown() override { GetScanOptions().maxRawFileSize = saved_; }
  uint64_t saved_ = 0;
};

TEST_F(WalkLimits, DamagedFilesNeverReachBeyondTheDeviceOrTheLimit) {
  const std::vector<Damage> damages = Damages();
  for (const char* fixture : {"carving_walks", "formats_card"}) {
    QM_FIXTURE(image, fixture);
    const auto dir = qmtest::FixtureDir(image);
    for (const ManifestEntry& e : qmtest::ReadManifest((dir / "manifest.txt").string())) {
      const std::vector<uint8_t> original = qmtest::ReadFileBytes((dir / e.name).string());
      const uint64_t header = HeaderSector(e.code, original);
      ASSERT_TRUE(Carve(e.code, original, header).hit) << e.name;
      for (uint64_t limit : {uint64_t{50000000}, uint64_t{4096}}) {
        GetScanOptions().maxRawFileSize = limit;
        for (const Damage& d : damages) {
          SCOPED_TRACE(e.name + ", " + d.what + ", limit " + std::to_string(limit));
          std::vector<uint8_t> bytes = original;
          d.apply(bytes, header * 512);
          const uint64_t device = (bytes.size() + 511) / 512 * 512;
          Carved c = Carve(e.code, bytes, header);
          EXPECT_LE(c.start * 512 + c.size, device);
          EXPECT_LE(c.size, limit);
        }
      }
    }
  }
}

TEST_F(WalkLimits, TruncatedFilesEndWhereTheirStructureEnds) {
  QM_FIXTURE(image, "carving_walks");
  const auto dir = qmtest::FixtureDir(image);
  auto file = [&](const char* name) { return qmtest::ReadFileBytes((dir / name).string()); };
  auto cut = [](std::vector<uint8_t> b, size_t length) {
    b.resize(length);
    return b;
  };

  // tar: headers of photos/, photos/caption.txt (one data block), then
  // photos/data.bin, whose data the device's end cuts: it takes the rest.
  std::vector<uint8_t> tar = file("several.tar");
  Carved c = Carve(58, cut(tar, 5 * 512 + 100));
  EXPECT_TRUE(c.hit);
  EXPECT_EQ(c.size, 6u * 512);
  // Cut before the data.bin header: the archive ends with caption.txt.
  c = Carve(58, cut(tar, 3 * 512));
  EXPECT_EQ(c.size, 3u * 512);

  // gzip: a member cut short is no whole member; whole members before the
  // cut make the file.
  std::vector<uint8_t> gz = file("several.gz");
  EXPECT_EQ(Carve(28, cut(gz, gz.size() / 2)).size, 0u);
  const size_t two = file("member1.gz").size() + file("member2.gz").size();
  EXPECT_EQ(Carve(28, cut(gz, gz.size() - 10)).size, two);
  std::vector<uint8_t> badTrailer = gz;
  badTrailer[two - 3] ^= 1;  // the second member's length no longer matches
  EXPECT_EQ(Carve(28, badTrailer).size, file("member1.gz").size());

  // Transport stream: the packets whose sync byte stands within the cut,
  // up to the zero-padded device's end.
  std::vector<uint8_t> ts = file("clip.ts");
  c = Carve(103, cut(ts, 10000));
  EXPECT_EQ(c.size, 10240u / 188 * 188);

  // MP3: the frames within the device; the ID3 version 1 tag is lost.
  std::vector<uint8_t> mp3 = file("tone-v1.mp3");
  c = Carve(40, cut(mp3, mp3.size() - 128));
  EXPECT_EQ(c.size, mp3.size() - 128);

  // ISO media: the media data box cut by the device's end ends there.
  std::vector<uint8_t> cr3 = file("camera.cr3");
  c = Carve(41, cut(cr3, 8192));
  EXPECT_EQ(c.type, 92);
  EXPECT_EQ(c.size, 8192u);

  // ZIP with data descriptors cut before its central directory: no size
  // beyond the last whole entry.
  std::vector<uint8_t> zip = file("descriptors.zip");
  c = Carve(67, cut(zip, zip.size() - 200));
  EXPECT_TRUE(c.hit);
  EXPECT_LE(c.size, zip.size() - 200);
}

TEST_F(WalkLimits, ADamagedLengthDoesNotHideTheFilesAfterIt) {
  QM_FIXTURE(image, "carving_walks");
  const auto dir = qmtest::FixtureDir(image);
  auto file = [&](const char* name) { return qmtest::ReadFileBytes((dir / name).string()); };
  auto pad = [](std::vector<uint8_t>& b) { b.resize((b.size() + 511) / 512 * 512 + 1024, 0x99); };

  // A document whose first entry claims 2 GiB, then an OpenDocument text;
  // a picture whose media box claims 2 GiB, then an AVIF picture.
  std::vector<uint8_t> bytes = file("letter.docx");
  for (int i = 18; i < 22; ++i) bytes[i] = 0xFF;
  bytes[21] = 0x7F;
  pad(bytes);
  const uint64_t odt = bytes.size() / 512;
  std::vector<uint8_t> more = file("essay.odt");
  bytes.insert(bytes.end(), more.begin(), more.end());
  pad(bytes);
  const uint64_t heic = bytes.size() / 512;
  std::vector<uint8_t> picture = file("photo.heic");
  const size_t mdat = std::search(picture.begin(), picture.end(), "mdat", "mdat" + 4) - picture.begin() - 4;
  picture[mdat] = 0x7F;
  bytes.insert(bytes.end(), picture.begin(), picture.end());
  pad(bytes);
  const uint64_t avif = bytes.size() / 512;
  more = file("photo.avif");
  bytes.insert(bytes.end(), more.begin(), more.end());
  pad(bytes);

  qmtest::CMemoryDev device(bytes);
  CRawFileSet set;
  SetIterator iterator(&set);
  ScanStatistics statistics;
  CRAWSearchController engine;
  AnalyserList analysers;
  CreateAnalysers({67, 41}, analysers);
  engine.SetRawFileSet(&iterator);
  engine.SetDevice(&device);
  engine.BeginSearchWith(std::move(analysers));
  engine.SearchBlock(0, device.GetSectorCount(), &statistics);

  ASSERT_NE(set.Find(0), nullptr);
  EXPECT_EQ(set.Find(0)->size, bytes.size());  // stretched to the device's end, no further
  ASSERT_NE(set.Find(odt), nullptr);
  EXPECT_EQ(set.Find(odt)->fileType, 99);
  EXPECT_EQ(set.Find(odt)->size, file("essay.odt").size());
  ASSERT_NE(set.Find(heic), nullptr);
  ASSERT_NE(set.Find(avif), nullptr);
  EXPECT_EQ(set.Find(avif)->fileType, 91);
  EXPECT_EQ(set.Find(avif)->size, file("photo.avif").size());
}

}  // namespace
