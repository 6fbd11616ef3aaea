#include "app/FMappingLog.h"
#include "app/FileLog.h"

// The process's sinks, created on first request. They are never destroyed:
// threads may still log while the process exits, and the crash handler reads
// the shared buffer until the very end.
ILog* LogSinkForKind(int kind) {
  if (kind == 0) {
    static CFileLog* fileLog = new CFileLog;
    return fileLog;
  }
  if (kind == 1) {
    static CFMappingLog* mappingLog = new CFMappingLog(CFMappingLog::kOpen);
    return mappingLog;
  }
  return nullptr;
}
