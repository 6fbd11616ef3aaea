// Where the files of a FAT volume lay when its table is gone: the clusters
// are handed out again the way FAT hands them out. Files are replayed in the
// order they were written, each taking, from its first cluster on (wrapping
// at the volume's end), the next clusters that no file written before it
// holds. Files deleted before the table was lost hold nothing for the
// others; they get, latest first, what the rest leaves, except one whose
// first cluster is held already: it was written over from there, and lay
// on the clusters that follow.
#pragma once

#include <cstdint>
#include <vector>

#include "fs/DataRunList.h"

namespace qm {
class SearchBudget;
}

namespace qm::fat {

struct ReplayedFile {
  uint64_t first = 0;      // first cluster - 2
  uint64_t clusters = 0;   // how many its size needs
  uint64_t writeTime = 0;  // FILETIME, 0 when unknown
  bool live = false;       // its entry was in use when the table was lost
};

// held: by cluster - 2, clusters no replayed file may take (folders, chains
// the table still gives); its size is the volume's cluster count. Returns,
// per file, its runs in clusters - 2. Memory is a bit per cluster and a few
// words per file; the clusters a file passes over are skipped a word at a
// time. With a budget, the clusters passed over are spent from it; once it
// is spent or stopped, the files not yet placed get no runs and
// *budgetReached is set.
std::vector<std::vector<DataRun>> ReplayAllocation(const std::vector<ReplayedFile>& files,
                                                   const std::vector<bool>& held, SearchBudget* budget = nullptr,
                                                   bool* budgetReached = nullptr);

}  // namespace qm::fat
