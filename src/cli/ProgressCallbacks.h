// The engine's progress interfaces as status lines on the terminal; each
// answers "cancel" once Ctrl-C was pressed.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "cli/ProgressLine.h"
#include "fs/IDIRBuildCallback.h"
#include "fs/ScanStatistics.h"
#include "scan/IFileRecoverCallback.h"
#include "scan/IIntelligentSearchCallback.h"

// Keeps the scan statistics as a copy that the engine writes and reads through SetStatistics and
// GetStatistics, and that the command reads back through Statistics once the scan is over.
class CliScanCallback : public IIntelligentSearchCallback {
public:
  explicit CliScanCallback(ProgressLine& line) : line_(line) {}
  void SetPosition(uint64_t position) override;
  void SetRange(uint64_t low, uint64_t high) override;
  int IsCancelled() override;
  void PumpMessages() override {}
  void GetStatistics(ScanStatistics* out) override { *out = statistics_; }
  void SetStatistics(const ScanStatistics* in) override { statistics_ = *in; }

  const ScanStatistics& Statistics() const { return statistics_; }
  double Seconds() const;

private:
  // Borrowed, so the ProgressLine must outlive the callback; all three callback kinds can share
  // one line.
  ProgressLine& line_;
  uint64_t blocks_ = 0;
  ScanStatistics statistics_;
  // Set at construction, so Seconds counts from then until SetRange restarts it.
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Each BeginStage resets the position and the clock, so the times shown belong to the current
// stage only.
class CliBuildCallback : public IDIRBuildCallback {
public:
  explicit CliBuildCallback(ProgressLine& line) : line_(line) {}
  int BeginStage(const std::wstring& caption, uint64_t total) override;
  int Advance(uint64_t n) override;
  int SetProgress(uint64_t n) override;
  int EndStage() override;
  int Poll() override;
  std::wstring LoadText(int id) override;

private:
  int Draw(bool force);

  ProgressLine& line_;
  std::string caption_;
  uint64_t total_ = 0;
  uint64_t position_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The totals come once from BeginRecovery; file and byte counts then grow by the amounts reported,
// and the time left is estimated from bytes, not from files.
class CliRecoverCallback : public IFileRecoverCallback {
public:
  explicit CliRecoverCallback(ProgressLine& line) : line_(line) {}
  int BeginRecovery(int fileCount, uint64_t byteCount) override;
  int FileDone(int n) override;
  int BytesWritten(uint64_t n) override;
  int BytesUnwritten(uint64_t n) override;
  int SetCurrentFile(const wchar_t* name) override;
  int Poll() override;

private:
  int Draw(bool force);

  ProgressLine& line_;
  int files_ = 0;
  int filesDone_ = 0;
  uint64_t bytes_ = 0;
  uint64_t saved_ = 0;
  std::wstring current_;  // turned into text only when drawn
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};
