/*
 * Uses the text after the last dot, so "a.tar.gz" looks up "gz"; a trailing dot gives 0.
 */
#include "fs/ntfs/NtfsFileTypes.h"

#include "fs/ntfs/NtfsAttribute.h"
#include "raw/FileTypeTable.h"

int32_t FileTypeOfName(const std::u16string& name) {
  size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos || dot + 1 >= name.size()) return 0;
  return GetFileTypeTable().CodeFromExtension(NtfsNameToWide(name.substr(dot + 1)));
}
