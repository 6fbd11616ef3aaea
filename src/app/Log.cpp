/*
 * Routes formatted log lines to one process-wide sink, chosen by kind. The first InitLog call
 * installs the sink, or the first logged line does when none came earlier. Installation happens
 * under a mutex and is published with release ordering, so other threads read the sink without
 * locking; later installs are ignored. Wide and narrow messages are formatted into fixed
 * 2048-element stack buffers, cut when too long, and ended with CR LF, then written with one Write
 * per line.
 */
#include "app/Log.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "app/WideText.h"

ILog* LogSinkForKind(int kind);  // defined with the sinks

namespace {

// Installed once and never replaced; read by every thread afterwards.
std::atomic<ILog*> g_sink{nullptr};
std::atomic<int> g_threshold{0};
std::mutex g_installMutex;

constexpr size_t kLineChars = 2048;

template <typename Open>
void Install(int kind, int threshold, Open open) {
  std::lock_guard<std::mutex> lock(g_installMutex);
  // This check is made under the mutex so that two racing installs create and open only one sink;
  // a later InitLog call changes neither the sink nor the threshold.
  if (g_sink.load(std::memory_order_acquire)) return;
  ILog* sink = LogSinkForKind(kind);
  if (!sink) return;
  open(sink);
  // The threshold is stored before the release store of the sink, so any thread that acquires the
  // sink also sees this threshold.
  g_threshold.store(threshold, std::memory_order_relaxed);
  g_sink.store(sink, std::memory_order_release);
}

// A process that logs without having installed a sink writes a plain file
// in its current folder, every level.
ILog* Sink() {
  ILog* sink = g_sink.load(std::memory_order_acquire);
  if (sink) return sink;
  Install(0, LOG_TRACE, [](ILog* s) { s->OpenA("DefaultLog.log"); });
  return g_sink.load(std::memory_order_acquire);
}

}  // namespace

ILog* GetLogSink(int kind) { return LogSinkForKind(kind); }

void InitLogA(const char* name, int threshold, int kind) {
  Install(kind, threshold, [name](ILog* s) { s->OpenA(name ? name : ""); });
}

void InitLogW(const wchar_t* name, int threshold, int kind) {
  Install(kind, threshold, [name](ILog* s) { s->OpenW(name ? name : L""); });
}

void LogVW(int level, const wchar_t* format, va_list args) {
  ILog* sink = Sink();
  // Sink() runs before the threshold check so that a line which is then dropped still installs the
  // default sink and its threshold.
  if (level < g_threshold.load(std::memory_order_relaxed)) return;
  if (level < LOG_TRACE || level > LOG_ERROR) return;
  wchar_t wide[kLineChars];
  wide[0] = L'\0';
  // vswprintf returns a negative value when the text does not fit, unlike vsnprintf, so the
  // truncation case is handled below.
  int n = std::vswprintf(wide, kLineChars - 2, format, args);
  if (n < 0) {
    // Too long, or a character the locale cannot convert: keep what was
    // formatted.
    wide[kLineChars - 3] = L'\0';
    n = static_cast<int>(std::wcslen(wide));
  }
  char line[kLineChars];
  // Whole characters only, with room for the line end.
  size_t len = WideToUtf8(std::wstring_view(wide, static_cast<size_t>(n)), line, kLineChars - 2);
  line[len] = '\r';
  line[len + 1] = '\n';
  sink->Write(line, static_cast<int>(len + 2));
}

void LogVA(int level, const char* format, va_list args) {
  ILog* sink = Sink();
  if (level < g_threshold.load(std::memory_order_relaxed)) return;
  char line[kLineChars];
  line[0] = '\0';
  int n = std::vsnprintf(line, kLineChars - 2, format, args);
  if (n < 0) n = 0;
  // vsnprintf returns the untruncated length, so a 3000-character message gives n=3000, clamped to
  // 2045; CR, LF and the terminator then land at 2045 to 2047.
  if (n > static_cast<int>(kLineChars) - 3) n = static_cast<int>(kLineChars) - 3;
  line[n] = '\r';
  line[n + 1] = '\n';
  line[n + 2] = '\0';
  // Trace and debug lines of narrow callers are developer output only.
  if (level == LOG_TRACE || level == LOG_DEBUG) {
    std::fputs(line, stderr);
    return;
  }
  // Levels outside info to error, such as negative ones, are dropped.
  if (level >= LOG_INFO && level <= LOG_ERROR) sink->Write(line, n + 2);
}

void LogW(int level, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  LogVW(level, format, args);
  va_end(args);
}

void LogA(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogVA(level, format, args);
  va_end(args);
}

// Defines the wide and narrow fixed-level functions for one level; each forwards its va_list to
// LogVW or LogVA.
#define QM_LEVEL_FORMS(Name, level)                  \
  void Log##Name##W(const wchar_t* format, ...) {    \
    va_list args;                                    \
    va_start(args, format);                          \
    LogVW(level, format, args);                      \
    va_end(args);                                    \
  }                                                  \
  void Log##Name##A(const char* format, ...) {       \
    va_list args;                                    \
    va_start(args, format);                          \
    LogVA(level, format, args);                      \
    va_end(args);                                    \
  }

QM_LEVEL_FORMS(Debug, LOG_DEBUG)
QM_LEVEL_FORMS(Info, LOG_INFO)
QM_LEVEL_FORMS(Warning, LOG_WARNING)
QM_LEVEL_FORMS(Error, LOG_ERROR)
