// Scores the found partitions by their evidence and sorts them, best first.
#pragma once

#include <vector>

class CSearchedPartitionInfo;

void RankPartitions(std::vector<CSearchedPartitionInfo*>& partitions);
