// Documents and archives laid into an image between runs of unrelated data:
// each is recognised, typed and sized by its analyser.
#include <gtest/gtest.h>

#include "CarveProbe.h"
#include "TestSupport.h"
#include "fs/ScanOptions.h"

namespace qmtest {
namespace {

// The size each analyser promises for a file of the given length.
uint64_t ExpectedSize(const ManifestEntry& e) {
  if (e.expect == "exact") return e.length;
  if (e.expect == "max") return GetScanOptions().maxRawFileSize;  // gzip: the end cannot be told
  if (e.expect == "plus1024") return e.length + 1024;             // Visio: the size rule adds 1 KiB
  if (e.expect == "minus1") return e.length - 1;                  // HTML: ends at "</html>", before its line break
  return std::stoull(e.expect);                                   // tar: up to the end-of-archive block
}

TEST(DocsFiles, EachFileIsFoundTypedAndSized) {
  QM_FIXTURE(image, "docs_files");
  auto entries = ReadManifest((FixtureDir(image) / "manifest.txt").string());
  ASSERT_GE(entries.size(), 26u);
  for (const ManifestEntry& e : entries) {
    SCOPED_TRACE(e.name);
    CarveResult r = CarveWithCode(e.code, image, e.startSector);
    EXPECT_TRUE(r.offered);
    ASSERT_TRUE(r.hit);
    EXPECT_TRUE(r.sized);
    EXPECT_EQ(r.type, e.type);
    EXPECT_EQ(r.size, ExpectedSize(e));
  }
}

}  // namespace
}  // namespace qmtest
