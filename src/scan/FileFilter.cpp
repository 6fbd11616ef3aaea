/*
 * Attribute filter test: records without known attributes never match, and mask -1 accepts every
 * other record.
 */
#include "scan/FileFilter.h"

#include "fs/FileProperties.h"

bool CFileAttributeFilter::Match(const IFileProperties* record) const {
  if (!(record->GetValidFields() & VALID_ATTRIBUTES)) return false;
  if (mask_ == -1) return true;
  // Only these bits are compared, so a mask that holds only other bits matches no record.
  constexpr uint32_t kCompared = ATTR_READONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_VOLUME_LABEL | ATTR_DIRECTORY |
                                 ATTR_ARCHIVE | ATTR_ENCRYPTED | ATTR_REPARSE_POINT | ATTR_COMPRESSED;
  return (static_cast<uint32_t>(mask_) & record->GetAttributes() & kCompared) != 0;
}
