// Runs one sweep over a device: a worker thread reads it once, through the
// read-ahead ring, in blocks of 6,144 sectors, and hands each block to the
// engines a slice of 1,024 sectors at a time, every engine taking a slice
// before the next slice is begun.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>

#include "fs/ScanStatistics.h"
#include "storage/SectorRanges.h"

class IStorageDev;
class IFileSystemSearchController;
class IIntelligentSearchCallback;

class IContainerofFileSystemSearchController {
public:
  virtual ~IContainerofFileSystemSearchController() = default;
  virtual void AddEngine(IFileSystemSearchController* engine) = 0;
};

class CIntelligentSearchController : public IContainerofFileSystemSearchController {
public:
  static constexpr uint64_t kBlockSectors = 6144;
  // The engines take each block in slices of this many sectors.
  static constexpr uint64_t kSliceSectors = 1024;

  void AddEngine(IFileSystemSearchController* engine) override { engines_.push_back(engine); }
  void SetDevice(IStorageDev* device) { device_ = device; }

  // Scans the device with the engines; returns 1 when the worker ran to its
  // end, 0 when it could not be started. The calling thread runs the
  // process's pump function meanwhile.
  int Run(IIntelligentSearchCallback* callback);

  const ScanStatistics& Statistics() const { return statistics_; }
  bool IsDone() const { return done_.load(); }
  // The sectors the sweep could not read (zeros for every engine).
  const SectorRanges& Unreadable() const { return unreadable_; }
  // The sweep ended early because memory ran out (for the ring, or in an
  // engine); what was found before stays.
  bool OutOfMemory() const { return outOfMemory_; }
  // Where the device stopped answering (the sweep ended there), or
  // UINT64_MAX when it answered to the end.
  uint64_t StoppedAt() const { return stoppedAt_; }

private:
  void Worker();
  void Sweep();

  std::list<IFileSystemSearchController*> engines_;  // not owned
  IStorageDev* device_ = nullptr;                     // not owned
  ScanStatistics statistics_;
  IIntelligentSearchCallback* callback_ = nullptr;
  std::atomic<int> done_{0};
  SectorRanges unreadable_;
  bool outOfMemory_ = false;
  uint64_t stoppedAt_ = UINT64_MAX;
};
