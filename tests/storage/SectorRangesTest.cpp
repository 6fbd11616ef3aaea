/*
 * Checks the sector set: Add keeps ranges sorted and merges touching or overlapping ones, CountIn
 * counts how many sectors of a query lie in the set, and a range that would pass the top of the
 * 64-bit number space is cut.
 */
#include "storage/SectorRanges.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using R = SectorRanges::Range;

TEST(SectorRanges, AddsMergeTouchingAndOverlappingRanges) {
  struct Case {
    const char* what;
    std::vector<R> adds;
    std::vector<R> want;
  };
  const Case cases[] = {
      {"apart stay apart", {{10, 5}, {0, 2}, {20, 1}}, {{0, 2}, {10, 5}, {20, 1}}},
      {"adjacent join", {{10, 5}, {15, 5}, {5, 5}}, {{5, 15}}},
      {"overlap joins", {{10, 10}, {15, 10}}, {{10, 15}}},
      {"one bridges several", {{0, 2}, {4, 2}, {8, 2}, {1, 8}}, {{0, 10}}},
      {"inside changes nothing", {{0, 100}, {10, 5}}, {{0, 100}}},
      {"empty adds nothing", {{7, 0}}, {}},
  };
  for (const Case& c : cases) {
    SectorRanges set;
    for (const R& r : c.adds) set.Add(r.first, r.count);
    EXPECT_EQ(set.Ranges(), c.want) << c.what;
  }
}

TEST(SectorRanges, CountsTheSectorsOfAQueryInsideTheSet) {
  SectorRanges set;
  set.Add(100, 8);
  set.Add(200, 1);
  EXPECT_EQ(set.SectorCount(), 9u);
  EXPECT_EQ(set.CountIn(0, 100), 0u);
  EXPECT_EQ(set.CountIn(0, 101), 1u);
  EXPECT_EQ(set.CountIn(104, 200), 5u);  // 104..107 and 200
  // 108 + 92 ends at 199, just short of the range at 200, so nothing counts.
  EXPECT_EQ(set.CountIn(108, 92), 0u);
  EXPECT_TRUE(set.Contains(107));
  EXPECT_FALSE(set.Contains(108));
  EXPECT_TRUE(set.Contains(200));
}

TEST(SectorRanges, RangesAtTheTopOfTheNumberSpaceAreCutNotWrapped) {
  const uint64_t top = std::numeric_limits<uint64_t>::max();
  SectorRanges set;
  // top - 4 plus 100 would wrap; the range keeps top - 4 to top - 1, four sectors, and the query
  // below is cut the same way.
  set.Add(top - 4, 100);
  ASSERT_EQ(set.Ranges().size(), 1u);
  EXPECT_EQ(set.Ranges()[0].count, 4u);
  EXPECT_EQ(set.CountIn(top - 10, 100), 4u);
}

}  // namespace
