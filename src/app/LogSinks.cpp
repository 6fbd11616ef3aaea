#include "app/FileLog.h"

// The process's sinks, created on first request and kept until exit.
ILog* LogSinkForKind(int kind) {
  if (kind == 0) {
    static CFileLog fileLog;
    return &fileLog;
  }
  return nullptr;
}
