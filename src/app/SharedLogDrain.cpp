/*
 * Moves the shared buffer's text into a log file that is opened once, lazily, and kept open until
 * destruction.
 */
#include "app/SharedLogDrain.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "app/FMappingLog.h"

CSharedLogDrain::CSharedLogDrain(CFMappingLog& log, std::string path) : log_(log), path_(std::move(path)) {}

CSharedLogDrain::~CSharedLogDrain() {
  if (fd_ >= 0) ::close(fd_);
}

void CSharedLogDrain::Drain() {
  if (!log_.HasText()) return;
  // O_TRUNC acts only on this first open; O_APPEND then puts every later drain at the file's end.
  if (fd_ < 0) fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  log_.SaveAsFile(fd_);
}
