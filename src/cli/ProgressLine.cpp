/*
 * Draws one throttled status line on stderr, shared under one mutex by all progress callbacks, and
 * builds the clock, size and time-left texts they show.
 */
#include "cli/ProgressLine.h"

#include <unistd.h>

#include <cstdio>

#include "app/ByteCountText.h"

namespace {

constexpr int kRedrawMs = 200;

}  // namespace

// Off when stderr is not a terminal; every other method then does nothing.
ProgressLine::ProgressLine() : enabled_(isatty(STDERR_FILENO) == 1) {}

void ProgressLine::Show(const std::string& text, bool force) {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  auto now = std::chrono::steady_clock::now();
  if (!force && shown_ && now - last_ < std::chrono::milliseconds(kRedrawMs)) return;
  last_ = now;
  shown_ = true;
  // Carriage return, then erase to the end of the line, so a shorter text leaves no tail of the
  // old one.
  std::fprintf(stderr, "\r\033[K%s", text.c_str());
  std::fflush(stderr);
}

bool ProgressLine::Due(bool force) {
  if (!enabled_) return false;
  if (force) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  return !shown_ || std::chrono::steady_clock::now() - last_ >= std::chrono::milliseconds(kRedrawMs);
}

void ProgressLine::Finish() {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (shown_) std::fputc('\n', stderr);
  shown_ = false;
}

std::string ClockText(double seconds) {
  if (seconds < 0) seconds = 0;
  auto s = static_cast<unsigned long long>(seconds);
  char buf[32];
  // Hours are not wrapped: 3723 s gives "01:02:03", 360000 s gives "100:00:00".
  std::snprintf(buf, sizeof buf, "%02llu:%02llu:%02llu", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

std::string SizeText(uint64_t bytes) { return ByteCountText(bytes); }

std::string TimesText(double seconds, double done, double total) {
  std::string text = "elapsed " + ClockText(seconds);
  // Linear estimate: 5 s for 5 of 12 gives 7 s left; it is hidden in the first second and once
  // done reaches total.
  if (done > 0 && total > done && seconds >= 1) text += ", left " + ClockText(seconds * (total - done) / done);
  return text;
}
