/*
 * Reports no resident contents: returns false and leaves out untouched.
 */
#include "scan/ResidentData.h"

bool ReadResidentContents(CFileNode* node, IStorageDev* device, std::vector<uint8_t>* out) {
  (void)node;
  (void)device;
  (void)out;
  return false;
}
