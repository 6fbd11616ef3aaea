// Process-wide levelled log. A line is the formatted message followed by
// CR LF; no time stamps, no level tags.
#pragma once

#include <cstdarg>

enum LogLevel { LOG_TRACE = 0, LOG_DEBUG = 1, LOG_INFO = 2, LOG_WARNING = 3, LOG_ERROR = 4 };

// A sink the log writes whole lines to.
class ILog {
public:
  virtual bool OpenW(const wchar_t* name) = 0;
  virtual bool OpenA(const char* name) = 0;
  virtual bool Write(const void* bytes, int count) = 0;
  virtual ~ILog() = default;
};

// kind 0: the process's file sink; kind 1: the shared-memory sink (open mode).
ILog* GetLogSink(int kind);

void InitLogA(const char* name, int threshold, int kind);
void InitLogW(const wchar_t* name, int threshold, int kind);

void LogW(int level, const wchar_t* format, ...);
void LogA(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogVW(int level, const wchar_t* format, va_list args);
void LogVA(int level, const char* format, va_list args);

// Fixed-level forms. The trace forms are empty.
inline void LogTraceW(const wchar_t*, ...) {}
inline void LogTraceA(const char*, ...) {}
void LogDebugW(const wchar_t* format, ...);
void LogDebugA(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogInfoW(const wchar_t* format, ...);
void LogInfoA(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogWarningW(const wchar_t* format, ...);
void LogWarningA(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogErrorW(const wchar_t* format, ...);
void LogErrorA(const char* format, ...) __attribute__((format(printf, 1, 2)));
