/*
 * Recognizes gzip members by their first four bytes and sizes a file by inflating its members one
 * after another, so a concatenated stream counts as one file. Inflater owns the zlib state for one
 * member, and MemberEnd drives it over the device until zlib reports the stream end. zlib checks
 * the member's trailer, so a mismatch there stops the member from counting.
 */
#include "raw/docs/FileGZAnalyser.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"

namespace {

// Bits 5 to 7 of the flag byte must be clear in a member header.
constexpr uint8_t kFlagReserved = 0xE0;
constexpr size_t kOutputBytes = 64 * 1024;

bool MemberStart(const uint8_t* p) { return p[0] == 0x1F && p[1] == 0x8B && p[2] == 0x08 && !(p[3] & kFlagReserved); }

// The inflater, ended on every path.
class Inflater {
public:
  // Adding 16 to the window bits makes zlib expect and check a gzip header and trailer instead of
  // a zlib one.
  Inflater() { ok_ = inflateInit2(&stream_, 16 + MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&stream_);
  }
  bool Ok() const { return ok_; }
  z_stream& Stream() { return stream_; }

private:
  z_stream stream_{};
  bool ok_ = false;
};

// Inflates the member at start; its end (after the trailer), or 0 when the
// data is not a whole valid member before the limit.
uint64_t MemberEnd(ByteWindowReader& reader, uint64_t start, uint64_t limit, uint8_t* output) {
  Inflater inflater;
  if (!inflater.Ok()) return 0;
  z_stream& z = inflater.Stream();
  uint64_t position = start;
  while (position < limit) {
    ByteSpan span = reader.SpanAt(position);
    if (span.empty()) return 0;
    // Capped at 1 MiB so the count fits the uInt field avail_in.
    const uint64_t take = std::min<uint64_t>({span.size(), limit - position, 1u << 20});
    z.next_in = const_cast<Bytef*>(span.data());
    z.avail_in = static_cast<uInt>(take);
    while (z.avail_in > 0) {
      // The inflated bytes are thrown away; the 64 KiB buffer is reused on each call.
      z.next_out = output;
      z.avail_out = kOutputBytes;
      const uInt before = z.avail_in;
      int result = inflate(&z, Z_NO_FLUSH);
      // Counts only the input zlib used, so bytes after the trailer are left for the next member.
      // For example, a stream ending 300 bytes into a span at 1024 returns 1324.
      if (result == Z_STREAM_END) return position + (take - z.avail_in);
      // Z_BUF_ERROR only says no progress was possible on this call; a real stall is caught by the
      // check below.
      if (result != Z_OK && result != Z_BUF_ERROR) return 0;
      if (z.avail_out != 0 && z.avail_in == before) return 0;  // no progress
    }
    position += take - z.avail_in;
  }
  return 0;
}

}  // namespace

void FileGZAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) { Register(list, {0x1F, 0x8B, 0x08}); }

int FileGZAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (!MemberStart(sector)) return 0;
  record->fileType = qm::FILE_TYPE_GZ;
  return 1;
}

int FileGZAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint64_t limit = CarveLimit(device, record->startSector);
  auto output = std::make_unique<uint8_t[]>(kOutputBytes);
  uint64_t end = 0;
  while (end < limit) {
    const uint8_t* head = reader.ByteAt(end, 4);
    if (!head || !MemberStart(head)) break;
    uint64_t next = MemberEnd(reader, end, limit, output.get());
    // A member that fails leaves end after the last good one.
    if (next == 0) break;
    end = next;
  }
  // Zero means even the first member did not inflate to its end.
  if (end == 0) return 0;
  record->size = end;
  return 1;
}
