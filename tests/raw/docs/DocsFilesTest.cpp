// Documents and archives laid into an image between runs of unrelated data:
// each is recognised, typed and sized by its analyser.
#include <gtest/gtest.h>

#include "CarveProbe.h"
#include "TestSupport.h"

namespace qmtest {
namespace {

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
