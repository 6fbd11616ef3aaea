/*
 * Reads into a zeroed 4096-byte buffer, then shrinks it to the value's length; on failure out is
 * left empty.
 */
#include "fs/ntfs/ResidentData.h"

#include "fs/ntfs/SingleRecordReaders.h"

bool ReadResidentContents(CFileNode* node, IStorageDev* device, std::vector<uint8_t>* out) {
  out->assign(kMaxResidentBytes, 0);
  size_t length = 0;
  if (!ReadResidentData(node, device, out->data(), out->size(), &length) || length > kMaxResidentBytes) {
    out->clear();
    return false;
  }
  out->resize(length);
  return true;
}
