#include "fs/DataRunList.h"

void IDataRunList::AddRun(const DataRun& run) {
  if (!runs_.empty()) {
    DataRun& last = runs_.back();
    // A sparse run (start all ones) is never extended.
    if (last.start != kSparseRunStart && static_cast<int64_t>(last.start) >= 0 && last.start + last.count == run.start) {
      last.count += run.count;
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
