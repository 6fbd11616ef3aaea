// The fixture images through the signature engine with every carvable type
// selected: each laid-in file is recorded at its start sector with the type
// and size its own analyser gives, whatever else registered the same bytes.
#include <gtest/gtest.h>

#include <algorithm>

#include "CarveProbe.h"
#include "TestSupport.h"
#include "fs/ScanOptions.h"
#include "fs/ScanStatistics.h"
#include "raw/AnalyserRegistry.h"
#include "raw/RAWSearchController.h"
#include "storage/DiskDev.h"

namespace qmtest {
namespace {

void CarveThroughEngine(const std::string& fixture) {
  QM_FIXTURE(image, fixture);
  CDiskDev device(image);
  ASSERT_TRUE(device.IsOpen());
  CRawFileSet set;
  SetIterator iterator(&set);
  ScanStatistics statistics;
  CRAWSearchController engine;
  AnalyserList analysers;
  CreateAnalysers(ScanOptions::AllRawFileTypes(), analysers);
  engine.SetRawFileSet(&iterator);
  engine.SetDevice(&device);
  engine.BeginSearchWith(std::move(analysers));
  engine.SearchBlock(0, device.GetSectorCount(), &statistics);

  for (const ManifestEntry& e : ReadManifest((FixtureDir(image) / "manifest.txt").string())) {
    SCOPED_TRACE(e.name);
    const CRawFileInfo* record = set.Find(e.startSector);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->fileType, e.type);
    // A size found past the device's end is cut there.
    const uint64_t toEnd = (device.GetSectorCount() - e.startSector) * kSectorSize;
    EXPECT_EQ(record->size, std::min<uint64_t>(ExpectedSize(e), toEnd));
  }
}

TEST(EngineCarve, MediaClips) { CarveThroughEngine("media_clips"); }
TEST(EngineCarve, DocumentsAndArchives) { CarveThroughEngine("docs_files"); }

}  // namespace
}  // namespace qmtest
