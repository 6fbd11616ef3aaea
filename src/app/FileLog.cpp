#include "app/FileLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "app/WideText.h"

CFileLog::~CFileLog() {
  if (fd_ >= 0) ::close(fd_);
}

bool CFileLog::OpenA(const char* name) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return fd_ >= 0;
}

bool CFileLog::OpenW(const wchar_t* name) { return OpenA(WideToUtf8(name).c_str()); }

bool CFileLog::Write(const void* bytes, int count) {
  if (count < 0) return false;
  if (fd_ < 0) return count == 0;
  // One write per line so that lines from several threads do not interleave.
  ssize_t written = ::write(fd_, bytes, static_cast<size_t>(count));
  return written == count;
}
