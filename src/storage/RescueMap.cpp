/*
 * Reads, writes and edits rescue maps held as a vector of byte blocks that stay sorted, contiguous
 * and non-empty. Parse checks the status line first, then tests each block line against the end of
 * the blocks so far and folds neighbours of the same status together. Mark cuts the touched blocks
 * into head, new span and tail, then merges again, so it keeps the same invariant. Format writes
 * the map back in hexadecimal. The queries walk the blocks, and UnrescuedSectors widens them to
 * whole sectors for images.
 */
#include "storage/RescueMap.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "storage/IStorageDev.h"

namespace qm {

namespace {

// An integer as C++ writes one: 0x hexadecimal, a leading 0 octal, else
// decimal. No sign, no suffix, no overflow.
bool ParseNumber(const std::string& word, uint64_t* out) {
  if (word.empty()) return false;
  unsigned base = 10;
  size_t i = 0;
  // "0x" needs a digit after it: "0x" alone falls to the octal branch and fails on the 'x', and a
  // lone "0" is decimal zero.
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16;
    i = 2;
  } else if (word.size() > 1 && word[0] == '0') {
    base = 8;
    i = 1;
  }
  uint64_t value = 0;
  for (; i < word.size(); ++i) {
    const char c = word[i];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return false;
    // digit >= base rejects '8' in octal or 'a' in decimal; the second test is value * base +
    // digit > UINT64_MAX rearranged so that it cannot wrap.
    if (digit >= base || value > (UINT64_MAX - digit) / base) return false;
    value = value * base + digit;
  }
  *out = value;
  return true;
}

// The words of a line before its comment.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    // A '#' starts a comment only at the start of a word, so "12#3" stays one word; '\r' counts as
    // a blank so that CRLF files parse.
    if (c == '#' && word.empty()) break;
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

bool IsRescueStatus(char c) {
  return c == RESCUE_NON_TRIED || c == RESCUE_NON_TRIMMED || c == RESCUE_NON_SCRAPED || c == RESCUE_BAD_SECTOR ||
         c == RESCUE_FINISHED;
}

// 'F' (filling) and 'G' (generating) are phases of ddrescue's own.
bool IsRescuePhase(char c) { return IsRescueStatus(c) || c == 'F' || c == 'G'; }

// Size 0 leaves no blocks, so Begin and End are 0 and Mark does nothing.
RescueMap::RescueMap(uint64_t size) {
  if (size) blocks_.push_back({0, size, RESCUE_NON_TRIED});
}

bool RescueMap::Parse(const std::string& text, RescueMap* out) {
  RescueMap map;
  bool statusSeen = false;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    if (!statusSeen) {
      // Maps of old versions have no pass number.
      if (w.size() < 2 || w.size() > 3 || w[1].size() != 1 || !IsRescuePhase(w[1][0])) return false;
      if (!ParseNumber(w[0], &map.currentPos)) return false;
      uint64_t pass = 1;
      // At most nine digits keeps the pass below 10^9, inside int for the cast below; pass 0 is
      // rejected.
      if (w.size() == 3 && (w[2].find_first_not_of("0123456789") != std::string::npos || w[2].size() > 9 ||
                            (pass = std::stoull(w[2])) == 0)) {
        return false;
      }
      map.currentStatus = w[1][0];
      map.currentPass = static_cast<int>(pass);
      statusSeen = true;
      continue;
    }
    RescueBlock b;
    if (w.size() != 3 || w[2].size() != 1 || !IsRescueStatus(w[2][0])) return false;
    if (!ParseNumber(w[0], &b.pos) || !ParseNumber(w[1], &b.size) || b.size == 0) return false;
    if (b.size > UINT64_MAX - b.pos) return false;
    // Each block must start where the last one ended; the first may start anywhere, so Begin need
    // not be 0.
    if (!map.blocks_.empty() && b.pos != map.End()) return false;
    b.status = w[2][0];
    // Neighbours of one status become one block, so a file with split blocks formats back with
    // fewer lines.
    if (!map.blocks_.empty() && map.blocks_.back().status == b.status) {
      map.blocks_.back().size += b.size;
    } else {
      map.blocks_.push_back(b);
    }
  }
  // Text of only comments or blanks fails; a status line with no blocks gives an empty map.
  if (!statusSeen) return false;
  *out = std::move(map);
  return true;
}

std::string RescueMap::Format(const std::vector<std::string>& comments) const {
  std::string text;
  for (const std::string& c : comments) text += "# " + c + "\n";
  char line[96];
  text += "# current_pos  current_status  current_pass\n";
  std::snprintf(line, sizeof line, "0x%08" PRIX64 "     %c               %d\n", currentPos, currentStatus,
                currentPass);
  text += line;
  text += "#      pos        size  status\n";
  for (const RescueBlock& b : blocks_) {
    std::snprintf(line, sizeof line, "0x%08" PRIX64 "  0x%08" PRIX64 "  %c\n", b.pos, b.size, b.status);
    text += line;
  }
  return text;
}

void RescueMap::Mark(uint64_t pos, uint64_t size, char status) {
  if (blocks_.empty() || size == 0) return;
  uint64_t end = size > UINT64_MAX - pos ? UINT64_MAX : pos + size;
  pos = std::max(pos, Begin());
  end = std::min(end, End());
  // A span wholly outside the map changes nothing.
  if (pos >= end) return;
  // The first block ending after pos and the first starting at or after end.
  auto first = std::upper_bound(blocks_.begin(), blocks_.end(), pos,
                                [](uint64_t p, const RescueBlock& b) { return p < b.pos + b.size; });
  // With blocks [0,100) '?' and [100,150) '+', Mark(90, 20, '-') finds first at the '?' block and
  // last at the end, makes head {0, 90, '?'} and tail {110, 40, '+'}, and leaves [0,90) '?',
  // [90,110) '-', [110,150) '+'.
  auto last = std::lower_bound(first, blocks_.end(), end, [](const RescueBlock& b, uint64_t e) { return b.pos < e; });
  // What is left of the first and last blocks outside [pos, end).
  const RescueBlock head{first->pos, pos - first->pos, first->status};
  const RescueBlock& lastIn = *(last - 1);
  const RescueBlock tail{end, lastIn.pos + lastIn.size - end, lastIn.status};
  std::vector<RescueBlock> middle;
  if (head.size) middle.push_back(head);
  middle.push_back({pos, end - pos, status});
  if (tail.size) middle.push_back(tail);
  // The index outlives the erase, which invalidates first and last.
  const size_t at = static_cast<size_t>(first - blocks_.begin());
  blocks_.erase(first, last);
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(at), middle.begin(), middle.end());
  // Merge equal neighbours around what changed.
  size_t from = at > 0 ? at - 1 : 0;
  size_t to = std::min(blocks_.size(), at + middle.size() + 1);
  std::vector<RescueBlock> merged;
  for (size_t i = from; i < to; ++i) {
    if (!merged.empty() && merged.back().status == blocks_[i].status) merged.back().size += blocks_[i].size;
    else merged.push_back(blocks_[i]);
  }
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(from), blocks_.begin() + static_cast<std::ptrdiff_t>(to));
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(from), merged.begin(), merged.end());
}

uint64_t RescueMap::BytesWith(char status) const {
  uint64_t total = 0;
  for (const RescueBlock& b : blocks_) {
    if (b.status == status) total += b.size;
  }
  return total;
}

size_t RescueMap::AreasWith(char status) const {
  return static_cast<size_t>(
      std::count_if(blocks_.begin(), blocks_.end(), [status](const RescueBlock& b) { return b.status == status; }));
}

bool RescueMap::HasUntried() const {
  return std::any_of(blocks_.begin(), blocks_.end(), [](const RescueBlock& b) {
    return b.status != RESCUE_FINISHED && b.status != RESCUE_BAD_SECTOR;
  });
}

SectorRanges RescueMap::UnrescuedSectors() const {
  SectorRanges ranges;
  for (const RescueBlock& b : blocks_) {
    if (b.status == RESCUE_FINISHED) continue;
    // A sector partly outside the rescued data is not data either.
    const uint64_t first = b.pos / kSectorSize;
    // first rounds down and end rounds up: a block at byte 1000 of 100 bytes covers sectors 1 and
    // 2 (1100 / 512 = 2, plus 1 for the remainder 76), so a finished neighbour sharing a sector
    // loses that sector too.
    const uint64_t end = (b.pos + b.size) / kSectorSize + ((b.pos + b.size) % kSectorSize != 0);
    ranges.Add(first, end - first);
  }
  return ranges;
}

}  // namespace qm
