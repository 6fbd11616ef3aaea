#include "fs/DataRunList.h"

void IDataRunList::AddRun(const DataRun& run) {
  if (!runs_.empty()) {
    DataRun& last = runs_.back();
    // Only a run with a real start grows, and never into a sparse run or
    // by a sum that wraps (both only come from damaged run lists).
    uint64_t end = 0;
    uint64_t grown = 0;
    if (static_cast<int64_t>(last.start) >= 0 && run.start != kSparseRunStart &&
        !__builtin_add_overflow(last.start, last.count, &end) && end == run.start &&
        !__builtin_add_overflow(last.count, run.count, &grown)) {
      last.count = grown;
      return;
    }
  }
  runs_.push_back(run);
}

const DataRun* IDataRunList::First() {
  cursor_ = 0;
  return runs_.empty() ? nullptr : &runs_[0];
}

const DataRun* IDataRunList::Next() {
  if (cursor_ < runs_.size()) ++cursor_;
  return cursor_ < runs_.size() ? &runs_[cursor_] : nullptr;
}
