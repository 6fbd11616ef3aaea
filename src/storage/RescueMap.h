// Which parts of a device made it into its image, in GNU ddrescue's mapfile
// layout so that ddrescue, ddrescuelog and ddrescueview read our maps and we
// read theirs: a status line (the position being tried, the phase, the
// pass), then contiguous blocks of bytes, each with its status. Positions
// are bytes, as in the file; the imager always writes whole sectors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/SectorRanges.h"

namespace qm {

// Block statuses, as their characters in the file.
enum RescueStatus : char {
  RESCUE_NON_TRIED = '?',
  RESCUE_NON_TRIMMED = '*',  // a large read failed; not yet split
  RESCUE_NON_SCRAPED = '/',  // a smaller read failed; being split
  RESCUE_BAD_SECTOR = '-',
  RESCUE_FINISHED = '+',
};

struct RescueBlock {
  uint64_t pos = 0;
  uint64_t size = 0;
  char status = RESCUE_NON_TRIED;
  bool operator==(const RescueBlock&) const = default;
};

class RescueMap {
public:
  RescueMap() = default;
  // A map of size bytes from 0, all of them non-tried.
  explicit RescueMap(uint64_t size);

  // Reads a mapfile's text. False when it is not one: no status line, a
  // number that does not parse, an unknown status, blocks that are empty,
  // overlap or leave gaps. Comments ('#' at the start of a line or after a
  // blank) are skipped.
  static bool Parse(const std::string& text, RescueMap* out);
  // The file's text: each comment as a "# " line, then the status line and
  // the blocks in hexadecimal, as ddrescue writes them.
  std::string Format(const std::vector<std::string>& comments) const;

  // Sets the status of [pos, pos + size), cut to the map's extent;
  // neighbours of the same status merge.
  void Mark(uint64_t pos, uint64_t size, char status);

  const std::vector<RescueBlock>& Blocks() const { return blocks_; }
  // Where the blocks start and end (0 and 0 when there are none).
  uint64_t Begin() const { return blocks_.empty() ? 0 : blocks_.front().pos; }
  uint64_t End() const { return blocks_.empty() ? 0 : blocks_.back().pos + blocks_.back().size; }
  uint64_t BytesWith(char status) const;
  size_t AreasWith(char status) const;
  // Whether some block has a status other than finished and bad sector.
  bool HasUntried() const;

  // Every sector that is not wholly finished: what an image made with this
  // map holds as zeros in place of data. Sectors are 512 bytes.
  SectorRanges UnrescuedSectors() const;

  // The status line.
  uint64_t currentPos = 0;
  char currentStatus = RESCUE_NON_TRIED;
  int currentPass = 1;

private:
  std::vector<RescueBlock> blocks_;  // sorted, contiguous, non-empty
};

// Whether c is a block status; IsRescuePhase: a status-line character.
bool IsRescueStatus(char c);
bool IsRescuePhase(char c);

}  // namespace qm
