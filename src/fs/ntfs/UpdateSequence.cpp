/*
 * Handles the update sequence of multi-sector records: the last two bytes of each covered sector
 * hold the sequence number, and their real contents are kept in the array after it. ApplyFixups
 * puts them back after FixupsMatch passes; UndoFixups saves the tails and stamps the number back.
 */
#include "fs/ntfs/UpdateSequence.h"

#include "storage/ByteSpan.h"
#include "storage/IStorageDev.h"

namespace {

// The array's offset and the number of sectors it covers, when both lie
// inside the buffer.
bool Layout(const uint8_t* bytes, size_t length, size_t* arrayOffset, size_t* sectors) {
  ByteSpan s(bytes, length);
  uint16_t offset = 0, count = 0;
  if (!s.Le16(4, &offset) || !s.Le16(6, &count)) return false;
  if (count == 0) return false;
  if (!s.Has(offset, size_t{count} * 2)) return false;
  // The count includes the sequence number itself, so a count of 3 covers two sectors and needs at
  // least two whole sectors in the buffer.
  size_t covered = size_t{count} - 1;
  if (covered > length / kSectorSize) return false;
  *arrayOffset = offset;
  *sectors = covered;
  return true;
}

}  // namespace

bool FixupsMatch(const uint8_t* bytes, size_t length) {
  size_t offset = 0, sectors = 0;
  if (!Layout(bytes, length, &offset, &sectors)) return false;
  const uint8_t* usn = bytes + offset;
  for (size_t i = 0; i < sectors; ++i) {
    const uint8_t* tail = bytes + (i + 1) * kSectorSize - 2;
    if (tail[0] != usn[0] || tail[1] != usn[1]) return false;
  }
  return true;
}

bool ApplyFixups(uint8_t* bytes, size_t length) {
  if (!FixupsMatch(bytes, length)) return false;
  size_t offset = 0, sectors = 0;
  // Cannot fail here, since FixupsMatch already accepted the same layout.
  Layout(bytes, length, &offset, &sectors);
  for (size_t i = 0; i < sectors; ++i) {
    uint8_t* tail = bytes + (i + 1) * kSectorSize - 2;
    const uint8_t* saved = bytes + offset + 2 * (i + 1);
    tail[0] = saved[0];
    tail[1] = saved[1];
  }
  return true;
}

bool UndoFixups(uint8_t* bytes, size_t length) {
  size_t offset = 0, sectors = 0;
  if (!Layout(bytes, length, &offset, &sectors)) return false;
  // The tails are not checked first; whatever they hold is saved.
  const uint8_t* usn = bytes + offset;
  for (size_t i = 0; i < sectors; ++i) {
    uint8_t* tail = bytes + (i + 1) * kSectorSize - 2;
    uint8_t* saved = bytes + offset + 2 * (i + 1);
    saved[0] = tail[0];
    saved[1] = tail[1];
    tail[0] = usn[0];
    tail[1] = usn[1];
  }
  return true;
}
