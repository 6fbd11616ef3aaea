// The watchdog's side of the shared log: empties the buffer into the log
// file, which is created (replacing an older one) the first time there is
// text and appended to afterwards.
#pragma once

#include <string>

class CFMappingLog;

class CSharedLogDrain {
public:
  CSharedLogDrain(CFMappingLog& log, std::string path);
  ~CSharedLogDrain();
  CSharedLogDrain(const CSharedLogDrain&) = delete;
  CSharedLogDrain& operator=(const CSharedLogDrain&) = delete;

  // When the buffer holds text: makes sure the file is open and moves the
  // text into it. A file that cannot be created is tried again next time,
  // and the text waits in the buffer meanwhile.
  void Drain();

private:
  CFMappingLog& log_;
  std::string path_;
  int fd_ = -1;
};
