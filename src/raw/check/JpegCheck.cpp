/*
 * Judges content as JPEG by one full walk and returns its verdict.
 */
#include "raw/check/JpegCheck.h"

#include "raw/check/JpegWalker.h"

namespace qm::raw {

ContentCheckResult CheckJpeg(IContentSource& source) {
  CJpegWalker walker(source);
  walker.Walk();
  return walker.Result();
}

}  // namespace qm::raw
