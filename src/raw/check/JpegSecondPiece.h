// Carved JPEG pictures written in two pieces: when the bytes from the
// header on stop decoding, the first piece is taken to end on one of the
// allocation units just before the fault, and the second to start on one
// of the next free units; the continuation that decodes to the end marker
// is kept. Candidates are tried nearest first; one whose first bytes start
// another file or do not decode is turned away before any long decode, and
// the search stops at its budget.
#pragma once

#include <cstdint>
#include <functional>

class IStorageDev;

namespace qm {
class SearchBudget;
}

namespace qm::raw {

struct JpegPieces {
  bool found = false;
  uint64_t firstSectors = 0;  // the first piece, from the file's start
  uint64_t secondSector = 0;  // where the second piece starts
  uint64_t size = 0;          // the whole picture, in bytes
  // Not found because the file's or the scan's budget ran out first.
  bool budgetReached = false;
};

struct JpegPieceSearch {
  uint64_t startSector = 0;
  uint64_t carvedSize = 0;  // the size carving gave the contiguous bytes
  uint64_t maxBytes = 0;    // no picture is larger
  uint64_t unitBase = 0;    // allocation units start here...
  uint32_t unitSectors = 8; // ...and are this long
  uint32_t maxCandidates = 2000;
  // Bytes decoded for this picture, all candidates together, at most.
  uint64_t fileBytes = uint64_t{32} << 20;
  // The scan's allowance, spent by the bytes decoded (null: none).
  SearchBudget* budget = nullptr;
  // Whether a unit starting at the sector may hold the second piece.
  std::function<bool(uint64_t sector)> mayContinue;
  // Asked now and then; true stops the search.
  std::function<bool()> cancelled;
};

// Not found when the contiguous bytes are a whole picture, when they are
// not judged, or when no continuation decodes to the end.
JpegPieces FindJpegSecondPiece(IStorageDev* device, const JpegPieceSearch& search);

}  // namespace qm::raw
