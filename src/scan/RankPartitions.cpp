/*
 * Scores each candidate on a log scale relative to the strongest and sorts them best first,
 * keeping ties in their prior order. The raw value weights a matched folder 15 times an identified
 * file, doubles that sum, and adds evidenceScore.
 */
#include "scan/RankPartitions.h"

#include <algorithm>
#include <cmath>

#include "fs/SearchedPartitionInfo.h"

namespace {

int64_t EvidenceValue(const CSearchedPartitionInfo* p) {
  return (static_cast<int64_t>(p->matchedFolders) * 15 + static_cast<int64_t>(p->identifiedFiles)) * 2 +
         p->evidenceScore;
}

}  // namespace

void RankPartitions(std::vector<CSearchedPartitionInfo*>& partitions) {
  int64_t max = 0;
  for (auto* p : partitions) max = std::max(max, EvidenceValue(p));
  const double denominator = max >= 2 ? std::log(static_cast<double>(max)) : 1.0;
  for (auto* p : partitions) {
    int64_t v = EvidenceValue(p);
    // Values below 2 are divided linearly because log 1 is 0 and log 0 is undefined. With max 100,
    // v 10 scores 0.5 and v 1 scores about 0.217.
    p->score = v < 2 ? static_cast<double>(v) / denominator : std::log(static_cast<double>(v)) / denominator;
  }
  std::stable_sort(partitions.begin(), partitions.end(),
                   [](const CSearchedPartitionInfo* a, const CSearchedPartitionInfo* b) { return a->score > b->score; });
}
