// The imager over a pattern disk with sectors that fail: what the image and
// the map hold at the end, how the passes treat bad areas, stopping and
// going on, and the checks before a run.
#include "storage/DiskImager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "FaultInjectingDev.h"
#include "PatternDev.h"
#include "TestSupport.h"
#include "storage/ImagingJob.h"
#include "storage/RescueMapFile.h"

namespace {

using qm::DiskImager;
using qm::ImagerOptions;
using qm::ImagerResult;
using qm::ImagingCheck;
using qm::ImagingJob;
using qm::RescueBlock;
using qm::RescueMap;
using Range = SectorRanges::Range;

// Calls a function at every progress report; -1 from it stops the run.
class Callback : public qm::IImagerCallback {
public:
  std::function<int(const qm::ImagerProgress&, const RescueMap&)> onProgress;
  std::vector<char> phases;
  int OnProgress(const qm::ImagerProgress& p, const RescueMap& map) override {
    if (phases.empty() || phases.back() != p.phase) phases.push_back(p.phase);
    return onProgress ? onProgress(p, map) : 0;
  }
};

ImagerOptions EveryStep(bool reverse = false, int retries = 1) {
  ImagerOptions o;
  o.reverse = reverse;
  o.retries = retries;
  o.progressGap = std::chrono::milliseconds(0);
  return o;
}

// A run from nothing (or from the map already at mapPath) to the end or
// until the callback stops it.
struct Outcome {
  ImagingCheck check = ImagingCheck::OK;
  ImagerResult result = ImagerResult::FINISHED;
};

Outcome ImageInto(IStorageDev* source, const std::string& sourcePath, const std::string& image,
              const ImagerOptions& options, Callback* callback = nullptr) {
  Outcome run;
  ImagingJob job;
  run.check = qm::PrepareImaging(source, sourcePath, image, image + ".map", {"test"}, &job);
  if (run.check != ImagingCheck::OK) return run;
  DiskImager imager(source, &job.image, &job.map, job.mapPath, {"test"}, options, callback);
  run.result = imager.Run();
  return run;
}

// Sectors of image that do not hold what they should: the pattern outside
// bad, zeros inside.
std::vector<uint64_t> WrongSectors(const std::string& image, uint64_t sectors, const SectorRanges& bad) {
  std::vector<uint8_t> bytes = qmtest::ReadFileBytes(image);
  std::vector<uint64_t> wrong;
  if (bytes.size() != sectors * 512) return {UINT64_MAX};
  std::vector<unsigned char> want(512);
  for (uint64_t s = 0; s < sectors; ++s) {
    if (bad.Contains(s)) std::fill(want.begin(), want.end(), 0);
    else qmtest::CPatternDev::FillSector(s, want.data());
    if (!std::equal(want.begin(), want.end(), bytes.begin() + static_cast<std::ptrdiff_t>(s * 512))) {
      wrong.push_back(s);
    }
  }
  return wrong;
}

SectorRanges Bad(const RescueMap& map) {
  SectorRanges bad;
  for (const RescueBlock& b : map.Blocks()) {
    if (b.status == '-') bad.Add(b.pos / 512, b.size / 512);
  }
  return bad;
}

RescueMap MapOf(const std::string& image) {
  RescueMap map;
  EXPECT_TRUE(qm::LoadRescueMap(image + ".map", &map));
  return map;
}

// Failing ranges of every kind, read forward and from the end: the image
// holds the source outside them and zeros inside, and the map's bad blocks
// are exactly them, everything else finished.
TEST(DiskImager, ImageAndMapMatchTheBadRangesToTheSector) {
  const struct {
    const char* what;
    uint64_t sectors;
    std::vector<Range> bad;
  } cases[] = {
      {"healthy", 5000, {}},
      {"one sector in a chunk", 8192, {{3000, 1}}},
      {"4 KiB across a 1 MiB step", 8192, {{2044, 8}}},
      {"first and last sectors", 6001, {{0, 1}, {6000, 1}}},
      {"scattered", 16384, {{100, 3}, {2047, 2}, {9000, 1}, {9002, 1}, {16000, 64}}},
      {"3 MiB dead", 16384, {{4100, 6200}}},
  };
  for (bool reverse : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (reverse ? ", reverse" : ""));
      qmtest::CPatternDev pattern(c.sectors);
      qmtest::CFaultInjectingDev source(&pattern);
      SectorRanges bad;
      for (const Range& r : c.bad) {
        source.FailSectors(r.first, r.count);
        bad.Add(r.first, r.count);
      }
      qmtest::TempDir dir;
      const std::string image = (dir.path() / "card.img").string();
      Outcome run = ImageInto(&source, "", image, EveryStep(reverse));
      ASSERT_EQ(run.check, ImagingCheck::OK);
      EXPECT_EQ(run.result, ImagerResult::FINISHED);
      EXPECT_EQ(WrongSectors(image, c.sectors, bad), std::vector<uint64_t>{});
      const RescueMap map = MapOf(image);
      EXPECT_EQ(Bad(map).Ranges(), bad.Ranges());
      EXPECT_EQ(map.BytesWith('+') + map.BytesWith('-'), c.sectors * 512);
      EXPECT_EQ(map.currentStatus, '+');
      EXPECT_EQ(map.UnrescuedSectors().Ranges(), bad.Ranges());
    }
  }
}

// A large dead region does not hold up the copying pass: the skip grows
// (1, 2, 4 MiB, at most 1/16 of the device), the region is tried 1 MiB at
// a time only a few times, and the good data behind it is copied in the
// first pass, but for at most one skip.
TEST(DiskImager, TheCopyingPassSkipsAheadPastABadRegion) {
  const uint64_t sectors = 64 * 2048;     // 64 MiB
  const Range dead{8 * 2048, 24 * 2048};  // 24 MiB from 8 MiB on
  const uint64_t largestSkip = sectors / 16;
  qmtest::CPatternDev pattern(sectors);
  qmtest::CFaultInjectingDev source(&pattern);
  source.FailSectors(dead.first, dead.count);
  size_t copyReads = 0;
  uint64_t finishedAfterCopy = 0;
  Callback callback;
  callback.onProgress = [&](const qm::ImagerProgress& p, const RescueMap& map) {
    if (p.phase == '?') copyReads = source.ReadCount();
    else if (!finishedAfterCopy) finishedAfterCopy = map.BytesWith('+');
    return 0;
  };
  qmtest::TempDir dir;
  const std::string image = (dir.path() / "card.img").string();
  ImagerOptions options = EveryStep();
  options.retries = 0;
  ASSERT_EQ(ImageInto(&source, "", image, options, &callback).result, ImagerResult::FINISHED);
  EXPECT_GE(finishedAfterCopy, (sectors - dead.count - largestSkip) * 512) << "the good data is copied first";
  size_t deadReads = 0;
  const std::vector<qmtest::CFaultInjectingDev::Read> reads = source.Reads();
  for (size_t i = 0; i < copyReads; ++i) {
    if (reads[i].first < dead.first + dead.count && dead.first < reads[i].first + reads[i].count) ++deadReads;
  }
  EXPECT_LE(deadReads, 7u) << "the copying pass tried the 24 MiB dead region " << deadReads << " times";
  EXPECT_EQ(Bad(MapOf(image)).Ranges(), (std::vector<Range>{dead}));
  EXPECT_EQ(callback.phases, (std::vector<char>{'?', '*', '+'}));
}

// A sector that fails a few times before it reads.
class FlakyDev : public IStorageDev {
public:
  FlakyDev(IStorageDev* inner, uint64_t sector, int failures) : inner_(inner), sector_(sector), left_(failures) {}
  bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
    if (first <= sector_ && sector_ < first + count && left_ > 0) {
      --left_;
      return false;
    }
    return inner_->ReadSectors(buffer, first, count);
  }
  uint64_t GetSectorCount() override { return inner_->GetSectorCount(); }
  int GetDeviceType() override { return DEVICE_DISK; }

private:
  IStorageDev* inner_;
  uint64_t sector_;
  int left_;
};

// Retries: a bad sector is read once more per retry, and one that reads at
// last ends up finished with its data. Reads touching the sector: the
// copying read, the halving reads (1 MiB down to 8 sectors: 8 levels), the
// single-sector read, then one per retry.
TEST(DiskImager, RetriesReadEachBadSectorAgainAndKeepWhatReads) {
  const uint64_t sector = 3000;
  for (int retries : {0, 1, 3}) {
    SCOPED_TRACE(retries);
    qmtest::CPatternDev pattern(4096);
    qmtest::CFaultInjectingDev source(&pattern);
    source.FailSectors(sector, 1);
    qmtest::TempDir dir;
    const std::string image = (dir.path() / "card.img").string();
    ASSERT_EQ(ImageInto(&source, "", image, EveryStep(false, retries)).result, ImagerResult::FINISHED);
    EXPECT_EQ(source.ReadsTouching(sector, 1), 1u + 8u + 1u + static_cast<size_t>(retries));
  }
  // Failing 10 times: the first 10 reads fail, the second retry reads it.
  qmtest::CPatternDev pattern(4096);
  FlakyDev flaky(&pattern, sector, 10);
  qmtest::TempDir dir;
  const std::string image = (dir.path() / "card.img").string();
  ASSERT_EQ(ImageInto(&flaky, "", image, EveryStep(false, 2)).result, ImagerResult::FINISHED);
  EXPECT_TRUE(Bad(MapOf(image)).Empty());
  EXPECT_EQ(WrongSectors(image, 4096, {}), std::vector<uint64_t>{});
}

// Stopped anywhere (copying, splitting, retrying) and started again over
// the same image and map, the run ends with the image and the map of a run
// that was never stopped. At every stop, what the saved map calls finished
// is in the image.
TEST(DiskImager, AStoppedRunGoesOnToTheSameImageAndMap) {
  const uint64_t sectors = 12 * 2048;
  auto faults = [](qmtest::CFaultInjectingDev& dev) {
    dev.FailSectors(2 * 2048 + 5, 3);
    dev.FailSectors(5 * 2048, 3 * 2048);  // 3 MiB dead: skipped, then split
    dev.FailSectors(11 * 2048 + 100, 1);
  };
  for (bool reverse : {false, true}) {
    qmtest::CPatternDev pattern(sectors);
    qmtest::CFaultInjectingDev whole(&pattern);
    faults(whole);
    qmtest::TempDir ref;
    const std::string refImage = (ref.path() / "card.img").string();
    ASSERT_EQ(ImageInto(&whole, "", refImage, EveryStep(reverse, 2)).result, ImagerResult::FINISHED);
    const std::vector<uint8_t> refBytes = qmtest::ReadFileBytes(refImage);
    const RescueMap refMap = MapOf(refImage);
    size_t steps = 0;
    {
      Callback count;
      count.onProgress = [&](const qm::ImagerProgress&, const RescueMap&) { return ++steps, 0; };
      qmtest::TempDir again;
      ImageInto(&whole, "", (again.path() / "x.img").string(), EveryStep(reverse, 2), &count);
    }
    // Stops in each phase, the first step and the last one included.
    for (size_t stopAt : {size_t(1), size_t(3), steps / 4, steps / 2, steps - 8, steps - 1}) {
      SCOPED_TRACE("reverse " + std::to_string(reverse) + ", stop at step " + std::to_string(stopAt));
      qmtest::CFaultInjectingDev source(&pattern);
      faults(source);
      qmtest::TempDir dir;
      const std::string image = (dir.path() / "card.img").string();
      size_t step = 0;
      Callback stopper;
      stopper.onProgress = [&](const qm::ImagerProgress&, const RescueMap&) { return ++step == stopAt ? -1 : 0; };
      ASSERT_EQ(ImageInto(&source, "", image, EveryStep(reverse, 2), &stopper).result, ImagerResult::STOPPED);
      const RescueMap stopped = MapOf(image);
      SectorRanges notFinished = stopped.UnrescuedSectors();
      EXPECT_EQ(WrongSectors(image, sectors, notFinished), std::vector<uint64_t>{});
      Outcome rest = ImageInto(&source, "", image, EveryStep(reverse, 2));
      ASSERT_EQ(rest.check, ImagingCheck::OK);
      EXPECT_EQ(rest.result, ImagerResult::FINISHED);
      EXPECT_TRUE(qmtest::ReadFileBytes(image) == refBytes);
      const RescueMap done = MapOf(image);
      EXPECT_EQ(done.Blocks(), refMap.Blocks());
      EXPECT_EQ(done.currentPos, refMap.currentPos);
      EXPECT_EQ(done.currentStatus, refMap.currentStatus);
    }
  }
}

// The map on disk follows every 1 MiB block; while a block is split it may
// lag behind but never claims a sector the image does not hold yet. A run
// over a finished map retries only its bad sectors.
TEST(DiskImager, TheMapFollowsEveryBlockAndAFinishedOneOnlyRetriesBadSectors) {
  qmtest::CPatternDev pattern(3 * 2048);
  qmtest::CFaultInjectingDev source(&pattern);
  source.FailSectors(1000, 2);
  source.FailSectors(5000, 1);
  qmtest::TempDir dir;
  const std::string image = (dir.path() / "card.img").string();
  size_t copying = 0;
  Callback callback;
  callback.onProgress = [&](const qm::ImagerProgress& p, const RescueMap& map) {
    const RescueMap onDisk = MapOf(image);
    if (p.phase == '?') {
      EXPECT_EQ(onDisk.Blocks(), map.Blocks());
      ++copying;
    }
    const SectorRanges notOnDisk = onDisk.UnrescuedSectors();
    const SectorRanges notInMemory = map.UnrescuedSectors();
    for (const Range& r : notInMemory.Ranges()) EXPECT_EQ(notOnDisk.CountIn(r.first, r.count), r.count);
    return 0;
  };
  ASSERT_EQ(ImageInto(&source, "", image, EveryStep(), &callback).result, ImagerResult::FINISHED);
  EXPECT_EQ(copying, 3u);

  qmtest::CFaultInjectingDev again(&pattern);
  again.FailSectors(1000, 2);
  again.FailSectors(5000, 1);
  ASSERT_EQ(ImageInto(&again, "", image, EveryStep(false, 2)).result, ImagerResult::FINISHED);
  std::multiset<uint64_t> read;
  for (const auto& r : again.Reads()) {
    EXPECT_EQ(r.count, 1u);
    read.insert(r.first);
  }
  EXPECT_EQ(read, (std::multiset<uint64_t>{1000, 1000, 1001, 1001, 5000, 5000}));
}

// A card pulled out: every read fails and its size reads 0.
class PulledDev : public IStorageDev {
public:
  explicit PulledDev(IStorageDev* inner) : inner_(inner) {}
  bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
    return !pulled && inner_->ReadSectors(buffer, first, count);
  }
  uint64_t GetSectorCount() override { return pulled ? 0 : inner_->GetSectorCount(); }
  int GetDeviceType() override { return DEVICE_DISK; }
  bool pulled = false;

private:
  IStorageDev* inner_;
};

TEST(DiskImager, ACardPulledOutEndsTheRunAtOnce) {
  qmtest::CPatternDev pattern(64 * 2048);
  PulledDev source(&pattern);
  qmtest::TempDir dir;
  const std::string image = (dir.path() / "card.img").string();
  size_t steps = 0;
  Callback callback;
  callback.onProgress = [&](const qm::ImagerProgress&, const RescueMap&) {
    if (++steps == 5) source.pulled = true;
    return 0;
  };
  EXPECT_EQ(ImageInto(&source, "", image, EveryStep(), &callback).result, ImagerResult::SOURCE_GONE);
  EXPECT_LE(steps, 7u);
  EXPECT_EQ(MapOf(image).BytesWith('+'), 5u * 1024 * 1024);
}

TEST(DiskImager, ChecksBeforeARun) {
  qmtest::TempDir dir;
  const std::string source = (dir.path() / "source.img").string();
  qmtest::WriteFileBytes(source, std::vector<uint8_t>(64 * 512, 7));
  qmtest::CPatternDev pattern(64);
  auto path = [&](const char* name) { return (dir.path() / name).string(); };
  std::ofstream(path("old.img")) << "precious";
  std::ofstream(path("empty.img"));
  std::ofstream(path("lost.img.map")) << "0 ? 1\n0 0x8000 ?\n";
  std::ofstream(path("junk.img")) << "x";
  std::ofstream(path("junk.img.map")) << "junk";
  std::ofstream(path("small.img"));
  std::ofstream(path("small.img.map")) << "0 ? 1\n0 0x4000 ?\n";
  std::filesystem::create_directory(path("folder.img"));
  const struct {
    const char* image;
    const char* map;  // "" for IMAGE.map
    ImagingCheck want;
  } cases[] = {
      {"new.img", "", ImagingCheck::OK},
      {"empty.img", "", ImagingCheck::OK},
      {"old.img", "", ImagingCheck::IMAGE_WITHOUT_MAP},
      {"lost.img", "", ImagingCheck::MAP_WITHOUT_IMAGE},
      {"junk.img", "", ImagingCheck::MAP_UNREADABLE},
      {"small.img", "", ImagingCheck::MAP_OTHER_SIZE},
      {"folder.img", "", ImagingCheck::NOT_A_FILE},
      {"source.img", "", ImagingCheck::IS_SOURCE},
      {"a.img", "source.img", ImagingCheck::IS_SOURCE},
      {"b.img", "b.img", ImagingCheck::SAME_PATHS},
      {"nowhere/c.img", "", ImagingCheck::NO_FOLDER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    const std::string image = path(c.image);
    const std::string map = *c.map ? path(c.map) : image + ".map";
    ImagingJob job;
    EXPECT_EQ(qm::PrepareImaging(&pattern, source, image, map, {}, &job), c.want);
    if (c.want == ImagingCheck::OK) {
      EXPECT_EQ(std::filesystem::file_size(image), 64u * 512);
      EXPECT_EQ(MapOf(image).Blocks(), (std::vector<RescueBlock>{{0, 64 * 512, '?'}}));
    } else if (std::string(c.image) != "folder.img" && std::string(c.image) != "source.img") {
      EXPECT_NE(std::filesystem::exists(image) ? std::filesystem::file_size(image) : 1u, 64u * 512)
          << "a refused image is not made";
    }
  }
  EXPECT_EQ(qmtest::ReadFileBytes(path("old.img")), (std::vector<uint8_t>{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
  EXPECT_EQ(qmtest::ReadFileBytes(source), std::vector<uint8_t>(64 * 512, 7));
}

}  // namespace
