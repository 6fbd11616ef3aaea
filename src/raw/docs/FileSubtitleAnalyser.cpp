/*
 * Recognises SubRip and WebVTT subtitles and sizes them line by line, up to the end of the leading
 * text run. CheckHeader wants "WEBVTT" plus a separator, or a "1" line followed by a SubRip timing
 * line. ComputeSize skips a WebVTT header block, then WalkBlocks takes blank-line-separated blocks
 * for as long as each reads as a cue. Lines are bounded by kLineMax bytes and blocks by
 * kBlockLinesMax lines, so stray text cannot make one line or block huge.
 */
#include "raw/docs/FileSubtitleAnalyser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"
#include "raw/docs/TextRun.h"

namespace {

constexpr uint64_t kLineMax = 4096;
constexpr int kBlockLinesMax = 64;

// One line from position (without its line end) and where the next
// begins; false when no whole line of text is there.
bool ReadLine(ByteWindowReader& reader, uint64_t position, uint64_t textEnd, std::string* line, uint64_t* next) {
  if (position >= textEnd) return false;
  const int64_t feed = reader.Find("\n", 1, position, std::min(textEnd, position + kLineMax));
  const uint64_t end = feed < 0 ? textEnd : static_cast<uint64_t>(feed);
  // A kLineMax stretch with no line feed is not a line, but a shorter last line that ends at
  // textEnd still counts.
  if (feed < 0 && end - position >= kLineMax) return false;
  const uint8_t* bytes = reader.ByteAt(position, end - position);
  if (end > position && !bytes) return false;
  line->assign(reinterpret_cast<const char*>(bytes), end - position);
  if (!line->empty() && line->back() == '\r') line->pop_back();
  *next = feed < 0 ? end : end + 1;
  return true;
}

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "00:00:01,000 --> 00:00:02,500" (SubRip, comma) or "00:01.000 --> ..."
// (WebVTT, point, hours optional): a time, then the arrow.
bool IsTiming(std::string_view s, char fraction) {
  const size_t arrow = s.find(" --> ");
  if (arrow == std::string_view::npos || arrow < 8) return false;
  std::string_view time = s.substr(0, arrow);
  const size_t mark = time.rfind(fraction);
  // The fraction needs three digits and the seconds two, after a colon: in "00:00:01,000" the
  // comma is at 8, 8 + 4 is 12, and byte 5 is ':'. An arrow at 8 or later puts mark at 4 or more,
  // so mark - 3 stays in range.
  return mark != std::string_view::npos && mark + 4 == time.size() && time[mark - 3] == ':';
}

// The end of the last block that reads as a cue, from position.
uint64_t WalkBlocks(ByteWindowReader& reader, uint64_t position, uint64_t textEnd, bool webVtt) {
  uint64_t end = position;
  std::string line;
  uint64_t next = 0;
  while (true) {
    // Blank lines between blocks.
    while (ReadLine(reader, position, textEnd, &line, &next) && line.empty()) position = next;
    std::string first, second;
    uint64_t at = position;
    if (!ReadLine(reader, at, textEnd, &first, &next)) break;
    at = next;
    const bool hasSecond = ReadLine(reader, at, textEnd, &second, &next);
    bool cue;
    if (webVtt) {
      // A WebVTT cue may carry an identifier line before its timing, and NOTE, STYLE and REGION
      // blocks also let the walk go on.
      cue = IsTiming(first, '.') || (hasSecond && IsTiming(second, '.')) || first.rfind("NOTE", 0) == 0 ||
            first.rfind("STYLE", 0) == 0 || first.rfind("REGION", 0) == 0;
    } else {
      cue = IsDigits(first) && hasSecond && IsTiming(second, ',');
    }
    if (!cue) break;
    // The block's lines up to the blank line that closes it.
    at = position;
    for (int n = 0; n < kBlockLinesMax && ReadLine(reader, at, textEnd, &line, &next); ++n) {
      at = next;
      // The closing blank line is counted in the block, because at has already moved past it.
      if (line.empty()) break;
    }
    end = at;
    // No line was consumed, so the walk stops instead of looping.
    if (at == position) break;
    position = at;
  }
  return end;
}

}  // namespace

void FileSubtitleAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  Register(list, "1\r\n");
  Register(list, "1\n");
  Register(list, "WEBVTT");
}

int FileSubtitleAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  const std::string_view head(reinterpret_cast<const char*>(sector), 512);
  if (head.substr(0, 6) == "WEBVTT") {
    // head holds 512 bytes, so index 6 is in range; "WEBVTTX" is refused.
    const char after = head[6];
    if (after != '\n' && after != '\r' && after != ' ' && after != '\t') return 0;
    record->fileType = qm::FILE_TYPE_VTT;
    return 1;
  }
  const size_t second = head.substr(0, 3) == "1\r\n" ? 3 : head.substr(0, 2) == "1\n" ? 2 : 0;
  if (second == 0) return 0;
  const size_t feed = head.find('\n', second);
  if (feed == std::string_view::npos) return 0;
  std::string_view timing = head.substr(second, feed - second);
  if (!timing.empty() && timing.back() == '\r') timing.remove_suffix(1);
  if (!IsTiming(timing, ',')) return 0;
  record->fileType = qm::FILE_TYPE_SRT;
  return 1;
}

int FileSubtitleAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint64_t limit = CarveLimit(device, record->startSector);
  const uint64_t textEnd = TextRunEnd(reader, 0, limit);
  uint8_t c;
  if (!reader.U8(0, &c)) return 0;
  // CheckHeader accepts only "WEBVTT" or a "1" line, so the first byte tells the two formats
  // apart.
  const bool webVtt = c == 'W';
  uint64_t start = 0;
  if (webVtt) {
    // The header block: "WEBVTT" and its lines up to a blank line.
    std::string line;
    uint64_t next = 0;
    for (int n = 0; n < kBlockLinesMax && ReadLine(reader, start, textEnd, &line, &next); ++n) {
      start = next;
      if (line.empty()) break;
    }
  }
  const uint64_t end = WalkBlocks(reader, start, textEnd, webVtt);
  // For SubRip start is 0, so a first block that is not a cue gives 0. A WebVTT file with only its
  // header is kept, unless not even the header line could be read.
  if (end == 0 || (!webVtt && end == start)) return 0;
  record->size = end;
  return 1;
}
