// Audio and video files written by ffmpeg, laid into an image between runs
// of unrelated data: each is recognised, typed and sized by its analyser.
#include <gtest/gtest.h>

#include "CarveProbe.h"
#include "TestSupport.h"

namespace qmtest {
namespace {

TEST(MediaClips, EachFileIsFoundTypedAndSized) {
  QM_FIXTURE(image, "media_clips");
  auto entries = ReadManifest((FixtureDir(image) / "manifest.txt").string());
  ASSERT_GE(entries.size(), 17u);
  for (const ManifestEntry& e : entries) {
    SCOPED_TRACE(e.name);
    CarveResult r = CarveWithCode(e.code, image, e.startSector);
    EXPECT_TRUE(r.offered);
    ASSERT_TRUE(r.hit);
    EXPECT_EQ(r.type, e.type);
    EXPECT_EQ(r.sized ? r.size : 0, ExpectedSize(e));
  }
}

TEST(MediaClips, AmrFromTheEncoderIsAmongThem) {
  QM_FIXTURE(image, "media_clips");
  bool amr = false;
  for (const ManifestEntry& e : ReadManifest((FixtureDir(image) / "manifest.txt").string())) amr = amr || e.code == 81;
  if (!amr) GTEST_SKIP() << "ffmpeg here has no AMR encoder (libopencore_amrnb); AMR is covered by byte fixtures";
}

}  // namespace
}  // namespace qmtest
