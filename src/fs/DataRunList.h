// The extents of a file: runs {start, count} in allocation units counted
// from the unit base of its file system. A start with all bits set is a
// sparse run (reads as zeros). A resident list holds one run whose start is
// the absolute sector of the record that holds the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct DataRun {
  uint64_t start;
  uint64_t count;
};

constexpr uint64_t kSparseRunStart = ~0ull;

class IDataRunList {
public:
  virtual ~IDataRunList() = default;
  virtual bool IsResident() const { return false; }
  virtual int32_t GetResidentData() const { return 0; }

  // Appends a run, or grows the last run when the new one continues it.
  void AddRun(const DataRun& run);
  void AddRun(uint64_t start, uint64_t count) { AddRun(DataRun{start, count}); }
  // Appends a run as it is, never joining it to the last one (NTFS lists
  // keep the runs of the run list).
  void AppendRun(const DataRun& run) { runs_.push_back(run); }

  // Cursor walk in the order the runs were added.
  const DataRun* First();
  const DataRun* Next();
  bool AtEnd() const { return cursor_ >= runs_.size(); }

  const std::vector<DataRun>& Runs() const { return runs_; }
  size_t RunCount() const { return runs_.size(); }

private:
  std::vector<DataRun> runs_;  // most files have one run: no more room than that
  size_t cursor_ = 0;
};

class CFATDataRunList : public IDataRunList {};
class CNoneResidentNTFSDataRunList : public IDataRunList {};
class CRAWDataRunList : public IDataRunList {};  // units are sectors

class CResidentNTFSDataRunList : public IDataRunList {
public:
  // recordSector: absolute sector of the FILE record holding the value;
  // valueOffset: byte offset of the value within that record.
  CResidentNTFSDataRunList(uint64_t recordSector, int32_t valueOffset) : valueOffset_(valueOffset) {
    AddRun(recordSector, 1);
  }
  bool IsResident() const override { return true; }
  int32_t GetResidentData() const override { return valueOffset_; }

private:
  int32_t valueOffset_;
};
