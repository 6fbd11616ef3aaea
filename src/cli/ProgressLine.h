// One status line on stderr, redrawn in place, when stderr is a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

class ProgressLine {
public:
  ProgressLine();
  bool Enabled() const { return enabled_; }
  // Redraws the line, at most five times a second unless forced.
  void Show(const std::string& text, bool force = false);
  // Whether Show would draw now: callers skip making the text otherwise.
  bool Due(bool force = false);
  // Ends the line so that the next output starts on a fresh one.
  void Finish();

private:
  bool enabled_;
  bool shown_ = false;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point last_;
};

// "01:02:03".
std::string ClockText(double seconds);
// "12.3 MB" (decimal units, as the rates).
std::string SizeText(uint64_t bytes);
// "elapsed 00:00:05, left 00:00:07" for done of total after seconds.
std::string TimesText(double seconds, double done, double total);
