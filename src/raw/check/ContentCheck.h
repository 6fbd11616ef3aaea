// Checks that tell whether a file's bytes, read where its extents say, are
// whole: the structure and the coded data of JPEG pictures, the boxes and
// sample tables of MP4/QuickTime files, the chunk CRCs of PNG pictures and
// the entry CRCs of ZIP archives. They choose between candidate places of a
// file's pieces and mark what was put together wrongly.
#pragma once

#include <cstdint>

namespace qm::raw {

class IContentSource;

enum class ContentVerdict : uint8_t {
  kUnknown,  // no check for this kind of file, or one it cannot judge
  kWhole,    // every part the check looks at is as it should be
  kBroken,   // something is wrong from brokenAt on
};

struct ContentCheckResult {
  ContentVerdict verdict = ContentVerdict::kUnknown;
  // The offset where the check found the first fault (the bytes before it
  // passed); for a whole file, how far the check read.
  uint64_t brokenAt = 0;
};

// Picks the check from the file's first bytes.
ContentCheckResult CheckContent(IContentSource& source);

// Of two results for the same file, whether a is the better one: whole
// beats broken, a later fault beats an earlier one.
bool BetterContent(const ContentCheckResult& a, const ContentCheckResult& b);

}  // namespace qm::raw
