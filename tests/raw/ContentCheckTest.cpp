// The content checks over real files (ImageMagick, jpegtran, zip, ffmpeg):
// whole files pass; a piece of another file in their middle, as a wrong
// cluster puts it there, or a cut end fails them, and for JPEG pictures the
// fault is found close after the wrong piece begins.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "raw/check/ContentCheck.h"
#include "raw/check/ContentSource.h"

namespace fs = std::filesystem;
using qm::raw::CheckContent;
using qm::raw::CMemoryContentSource;
using qm::raw::ContentCheckResult;
using qm::raw::ContentVerdict;

namespace {

ContentCheckResult Check(const std::vector<uint8_t>& bytes) {
  CMemoryContentSource source(bytes.data(), bytes.size());
  return CheckContent(source);
}

}  // namespace

TEST(ContentCheck, RealFilesPassAndWrongPiecesAreFound) {
  QM_FIXTURE(list, "content_checks");
  const fs::path dir = qmtest::FixtureDir(list);
  std::vector<std::string> names;
  {
    std::ifstream in(list);
    for (std::string n; std::getline(in, n);) names.push_back(n);
  }
  ASSERT_EQ(names.size(), 11u);
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const std::vector<uint8_t> bytes = qmtest::ReadFileBytes((dir / names[i]).string());
    ASSERT_GT(bytes.size(), 8192u);
    const ContentCheckResult whole = Check(bytes);
    EXPECT_EQ(whole.verdict, ContentVerdict::kWhole);

    // Four sectors from the middle of the next file of the list (the same
    // kind where the list has one) in place of this one's.
    const std::vector<uint8_t> other = qmtest::ReadFileBytes((dir / names[(i + 1) % names.size()]).string());
    const size_t at = bytes.size() * 3 / 5 / 512 * 512;
    std::vector<uint8_t> mixed = bytes;
    std::copy_n(other.begin() + static_cast<std::ptrdiff_t>(other.size() / 2), 2048,
                mixed.begin() + static_cast<std::ptrdiff_t>(at));
    const ContentCheckResult wrong = Check(mixed);
    EXPECT_EQ(wrong.verdict, ContentVerdict::kBroken);
    if (names[i].ends_with(".jpg")) {
      EXPECT_GE(wrong.brokenAt, at);
      EXPECT_LE(wrong.brokenAt, at + 2048 + 4096);
    } else {
      EXPECT_LE(wrong.brokenAt, at + 2048);
    }

    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * 7 / 10));
    EXPECT_EQ(Check(cut).verdict, ContentVerdict::kBroken);
  }
  // Bytes of no kind the checks know.
  const std::vector<uint8_t> text(5000, 'a');
  EXPECT_EQ(Check(text).verdict, ContentVerdict::kUnknown);
}
