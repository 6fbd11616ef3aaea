// Arbitrary bytes through the content checks: the check its first bytes
// choose, and a JPEG walk paused halfway that goes on from a copy.
#include <cstddef>
#include <cstdint>

#include "raw/check/ContentCheck.h"
#include "raw/check/ContentSource.h"
#include "raw/check/JpegWalker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  qm::raw::CMemoryContentSource source(data, size);
  qm::raw::CheckContent(source);
  qm::raw::CJpegWalker walker(source);
  if (walker.Walk(size / 2)) {
    qm::raw::CJpegWalker copy = walker;
    qm::raw::CMemoryContentSource again(data, size);
    copy.Rebind(again);
    copy.Walk();
  }
  return 0;
}
