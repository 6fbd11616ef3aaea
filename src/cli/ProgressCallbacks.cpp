/*
 * Turns the engine's scan, directory-build and file-saving progress calls into text on one shared
 * ProgressLine. Each callback keeps its own counters and start time and builds its text only when
 * the line says a redraw is due. Every call answers with the interrupt state. Stage starts,
 * recovery start and EndStage force a redraw, so those states are always shown, while ordinary
 * updates are throttled.
 */
#include "cli/ProgressCallbacks.h"

#include <cstdio>

#include "app/StringTable.h"
#include "app/WideText.h"
#include "cli/Interrupt.h"

namespace {

// Bytes counted for each scan block when working out the rate: 6144 × 512 = 3,145,728, so 10
// blocks in 2 s show as 15.7 MB/s.
constexpr uint64_t kBlockBytes = 6144ull * 512;

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The build and recover callbacks report a pending interrupt as -1 and otherwise 0; the scan
// callback's IsCancelled uses 1 instead.
int CancelAnswer() { return Interrupted() ? -1 : 0; }

std::string Percent(double done, double total) {
  char buf[16];
  // A zero total reads as finished; done 1 of 3 prints " 33%", padded to three digits.
  std::snprintf(buf, sizeof buf, "%3.0f%%", total > 0 ? 100.0 * done / total : 100.0);
  return buf;
}

}  // namespace

double CliScanCallback::Seconds() const { return Since(start_); }

// Only the upper end is kept, as the block count, and the clock restarts here so the rate and
// times cover the scan range alone.
void CliScanCallback::SetRange(uint64_t, uint64_t high) {
  blocks_ = high;
  start_ = std::chrono::steady_clock::now();
}

void CliScanCallback::SetPosition(uint64_t position) {
  // Skipping the text when no redraw is due keeps frequent position updates cheap.
  if (!line_.Due()) return;
  const double seconds = Since(start_);
  // Position counts from zero, so position 0 already counts as one block done.
  const double done = static_cast<double>(position + 1);
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f MB/s", seconds > 0 ? done * kBlockBytes / 1e6 / seconds : 0.0);
  line_.Show("Scanning: " + Percent(done, blocks_) + " (" + std::to_string(position + 1) + " of " +
             std::to_string(blocks_) + " blocks), " + rate + ", " + TimesText(seconds, done, blocks_));
}

int CliScanCallback::IsCancelled() { return Interrupted() ? 1 : 0; }

int CliBuildCallback::BeginStage(const std::wstring& caption, uint64_t total) {
  caption_ = WideToUtf8(caption);
  total_ = total;
  position_ = 0;
  start_ = std::chrono::steady_clock::now();
  return Draw(true);
}

int CliBuildCallback::Advance(uint64_t n) {
  position_ += n;
  return Draw(false);
}

int CliBuildCallback::SetProgress(uint64_t n) {
  position_ = n;
  return Draw(false);
}

int CliBuildCallback::EndStage() {
  position_ = total_;
  return Draw(true);
}

int CliBuildCallback::Poll() { return CancelAnswer(); }

std::wstring CliBuildCallback::LoadText(int id) { return ::LoadText(id); }

int CliBuildCallback::Draw(bool force) {
  // The cancel state is answered even when nothing is drawn, so polling works with no terminal at
  // all.
  if (!line_.Due(force)) return CancelAnswer();
  const double seconds = Since(start_);
  line_.Show(caption_ + ": " + Percent(position_, total_) + " (" + std::to_string(position_) + " of " +
                 std::to_string(total_) + "), " + TimesText(seconds, position_, total_),
             force);
  return CancelAnswer();
}

int CliRecoverCallback::BeginRecovery(int fileCount, uint64_t byteCount) {
  files_ = fileCount;
  bytes_ = byteCount;
  start_ = std::chrono::steady_clock::now();
  return Draw(true);
}

int CliRecoverCallback::FileDone(int n) {
  filesDone_ += n;
  return Draw(false);
}

int CliRecoverCallback::BytesWritten(uint64_t n) {
  saved_ += n;
  return Draw(false);
}

int CliRecoverCallback::BytesUnwritten(uint64_t n) {
  // Clamped at zero, so taking back more than was counted cannot wrap the unsigned total.
  saved_ = n > saved_ ? 0 : saved_ - n;
  return Draw(false);
}

int CliRecoverCallback::SetCurrentFile(const wchar_t* name) {
  current_ = name;
  return Draw(false);
}

int CliRecoverCallback::Poll() { return CancelAnswer(); }

int CliRecoverCallback::Draw(bool force) {
  if (!line_.Due(force)) return CancelAnswer();
  const double seconds = Since(start_);
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f MB/s", seconds > 0 ? saved_ / 1e6 / seconds : 0.0);
  line_.Show("Saving: " + std::to_string(filesDone_) + " of " + std::to_string(files_) + " files, " +
                 SizeText(saved_) + " of " + SizeText(bytes_) + ", " + rate + ", " +
                 TimesText(seconds, static_cast<double>(saved_), static_cast<double>(bytes_)) + "  " + WideToUtf8(current_),
             force);
  return CancelAnswer();
}
