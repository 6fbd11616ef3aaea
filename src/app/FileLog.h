// Log sink writing to a plain file, replaced when opened.
#pragma once

#include "app/Log.h"

class CFileLog : public ILog {
public:
  CFileLog() = default;
  ~CFileLog() override;
  CFileLog(const CFileLog&) = delete;
  CFileLog& operator=(const CFileLog&) = delete;

  bool OpenW(const wchar_t* name) override;
  bool OpenA(const char* name) override;
  bool Write(const void* bytes, int count) override;

private:
  int fd_ = -1;
};
