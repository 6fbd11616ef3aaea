#include "app/Log.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "app/FileLog.h"
#include "app/WideText.h"

namespace {

ILog* g_sink = nullptr;
int g_threshold = 0;

constexpr size_t kLineChars = 2048;

void EnsureSink() {
  if (g_sink) return;
  ILog* sink = GetLogSink(0);
  sink->OpenA("DefaultLog.log");
  g_sink = sink;
  g_threshold = 0;
}

void WriteLine(const char* text) {
  size_t len = std::strlen(text);
  if (len > 0) g_sink->Write(text, static_cast<int>(len));
}

}  // namespace

ILog* LogSinkForKind(int kind);  // defined with the sinks

ILog* GetLogSink(int kind) { return LogSinkForKind(kind); }

void InitLogA(const char* name, int threshold, int kind) {
  if (g_sink) return;
  ILog* sink = GetLogSink(kind);
  if (!sink) return;
  sink->OpenA(name ? name : "");
  g_sink = sink;
  g_threshold = threshold;
}

void InitLogW(const wchar_t* name, int threshold, int kind) {
  if (g_sink) return;
  ILog* sink = GetLogSink(kind);
  if (!sink) return;
  sink->OpenW(name ? name : L"");
  g_sink = sink;
  g_threshold = threshold;
}

void LogVW(int level, const wchar_t* format, va_list args) {
  EnsureSink();
  if (level < g_threshold) return;
  wchar_t wide[kLineChars];
  int n = std::vswprintf(wide, kLineChars - 2, format, args);
  if (n < 0) {
    // Too long or unconvertible: keep what was formatted.
    wide[kLineChars - 3] = L'\0';
    n = static_cast<int>(std::wcslen(wide));
  }
  wide[n] = L'\r';
  wide[n + 1] = L'\n';
  std::string narrow = WideToUtf8(std::wstring_view(wide, static_cast<size_t>(n) + 2));
  if (narrow.size() >= kLineChars) {
    narrow.resize(kLineChars - 3);
    narrow += "\r\n";
  }
  if (level >= LOG_TRACE && level <= LOG_ERROR) WriteLine(narrow.c_str());
}

void LogVA(int level, const char* format, va_list args) {
  EnsureSink();
  if (level < g_threshold) return;
  char line[kLineChars];
  int n = std::vsnprintf(line, kLineChars - 2, format, args);
  if (n < 0) n = 0;
  if (n > static_cast<int>(kLineChars) - 3) n = static_cast<int>(kLineChars) - 3;
  line[n] = '\r';
  line[n + 1] = '\n';
  line[n + 2] = '\0';
  // Trace and debug lines of narrow callers are developer output only.
  if (level == LOG_TRACE || level == LOG_DEBUG) {
    std::fputs(line, stderr);
    return;
  }
  if (level >= LOG_INFO && level <= LOG_ERROR) WriteLine(line);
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
