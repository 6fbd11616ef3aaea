#include "fs/ntfs/NtfsFileTypes.h"

int32_t FileTypeOfName(const std::u16string& name) {
  size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos || dot + 1 >= name.size()) return 0;
  return 0;
}
