#include "fs/fat/FATAllocationReplay.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "fs/SearchBudget.h"

namespace qm::fat {

namespace {

// A file that runs into the first cluster of a later one places that one
// first; deeper than this the later file's first cluster is only skipped.
constexpr int kMaxPlacementDepth = 64;

class ClusterBits {
public:
  explicit ClusterBits(const std::vector<bool>& from) : size_(from.size()), words_((from.size() + 63) / 64, 0) {
    for (uint64_t i = 0; i < size_; ++i) {
      if (from[i]) Set(i);
    }
  }
  uint64_t Size() const { return size_; }
  bool Test(uint64_t i) const { return (words_[i / 64] >> (i % 64)) & 1; }
  void Set(uint64_t i) { words_[i / 64] |= uint64_t{1} << (i % 64); }
  // The first clear bit at or after i, or Size().
  uint64_t NextClear(uint64_t i) const {
    while (i < size_) {
      const uint64_t word = ~words_[i / 64] >> (i % 64);
      if (word) return std::min(size_, i + static_cast<uint64_t>(__builtin_ctzll(word)));
      i = (i / 64 + 1) * 64;
    }
    return size_;
  }

private:
  uint64_t size_;
  std::vector<uint64_t> words_;
};

class Replay {
public:
  Replay(const std::vector<ReplayedFile>& files, const std::vector<bool>& held, SearchBudget* budget)
      : files_(files), held_(held), budget_(budget), rank_(files.size()), placed_(files.size(), false), runs_(files.size()) {
    std::vector<uint32_t> order(files.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      if (files[a].writeTime != files[b].writeTime) return files[a].writeTime < files[b].writeTime;
      return files[a].first < files[b].first;
    });
    for (uint32_t i = 0; i < order.size(); ++i) rank_[order[i]] = i;
    for (uint32_t i = 0; i < files.size(); ++i) {
      if (files[i].first < held_.Size() && files[i].clusters > 0) startOf_.emplace(files[i].first, i);
    }
    order_ = std::move(order);
  }

  std::vector<std::vector<DataRun>> Run() {
    for (uint32_t i : order_) {
      if (files_[i].live && !placed_[i] && !OutOfBudget()) Place(i, 0);
    }
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
      if (!files_[*it].live && !OutOfBudget()) Place(*it, 0);
    }
    return std::move(runs_);
  }

  bool BudgetReached() const { return budgetReached_; }

private:
  bool OutOfBudget() {
    if (budget_ && (budget_->Stopped() || !budget_->Spend(passed_))) budgetReached_ = true;
    passed_ = 0;
    return budgetReached_;
  }

  // Whether file i, being placed, passes over cluster c, the first cluster
  // of another file.
  bool PassesOver(uint32_t i, uint64_t c, int depth) {
    const auto it = startOf_.find(c);
    if (it == startOf_.end() || it->second == i) return false;
    const uint32_t j = it->second;
    if (files_[j].live) {
      // A file in use at the end held its first cluster from the time it
      // was written: one written before it went around it.
      if (!placed_[j] && depth < kMaxPlacementDepth) Place(j, depth + 1);
      return true;
    }
    // A deleted file started where no file in use at its time was; a file
    // placed before it in time held none of its first cluster.
    return files_[i].live && rank_[j] > rank_[i];
  }

  void Take(uint32_t i, uint64_t c) {
    held_.Set(c);
    std::vector<DataRun>& runs = runs_[i];
    if (!runs.empty() && runs.back().start + runs.back().count == c) {
      ++runs.back().count;
    } else {
      runs.push_back(DataRun{c, 1});
    }
  }

  void Place(uint32_t i, int depth) {
    placed_[i] = true;
    const ReplayedFile& f = files_[i];
    const uint64_t n = held_.Size();
    if (f.first >= n || f.clusters == 0) return;
    // A deleted file whose first cluster a file in use holds was written
    // over from there: it lay on the clusters that follow, whoever holds
    // them now.
    if (!f.live && held_.Test(f.first)) {
      runs_[i].push_back(DataRun{f.first, std::min(f.clusters, n - f.first)});
      return;
    }
    // Its first cluster is its own, even when it is found under another
    // file (which overwrote it since).
    Take(i, f.first);
    uint64_t need = f.clusters - 1;
    // Up to the volume's end, then from its start back to the first cluster.
    for (int lap = 0; lap < 2 && need > 0; ++lap) {
      uint64_t c = lap == 0 ? f.first + 1 : 0;
      const uint64_t end = lap == 0 ? n : f.first;
      for (;;) {
        const uint64_t from = c;
        c = held_.NextClear(c);
        passed_ += std::min(c, end) - std::min(from, end);
        if (c >= end || need == 0) break;
        if (!PassesOver(i, c, depth) && !held_.Test(c)) {
          Take(i, c);
          --need;
        }
        ++c;
      }
    }
  }

  const std::vector<ReplayedFile>& files_;
  ClusterBits held_;
  SearchBudget* budget_;
  uint64_t passed_ = 0;  // clusters passed over since the budget was last told
  bool budgetReached_ = false;
  std::vector<uint32_t> rank_;
  std::vector<uint32_t> order_;
  std::vector<bool> placed_;
  std::vector<std::vector<DataRun>> runs_;
  std::unordered_map<uint64_t, uint32_t> startOf_;
};

}  // namespace

std::vector<std::vector<DataRun>> ReplayAllocation(const std::vector<ReplayedFile>& files,
                                                   const std::vector<bool>& held, SearchBudget* budget,
                                                   bool* budgetReached) {
  Replay replay(files, held, budget);
  std::vector<std::vector<DataRun>> runs = replay.Run();
  if (budgetReached) *budgetReached = replay.BudgetReached();
  return runs;
}

}  // namespace qm::fat
