// Progress of a combined scan, called on the scan worker after every block.
#pragma once

#include <cstdint>

struct ScanStatistics;

class IIntelligentSearchCallback {
public:
  virtual ~IIntelligentSearchCallback() = default;
  virtual void SetPosition(uint64_t position) = 0;            // in blocks
  virtual void SetRange(uint64_t low, uint64_t high) = 0;     // once, before the first block
  virtual int IsCancelled() = 0;                              // nonzero once the user asked to stop
  virtual void PumpMessages() = 0;
  virtual void GetStatistics(ScanStatistics* out) = 0;
  virtual void SetStatistics(const ScanStatistics* in) = 0;
};
