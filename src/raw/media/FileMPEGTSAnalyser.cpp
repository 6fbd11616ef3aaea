#include "raw/media/FileMPEGTSAnalyser.h"

#include "fs/FileTypeCode.h"
#include "raw/ByteWindowReader.h"
#include "raw/CarveLimit.h"
#include "storage/IStorageDev.h"

namespace {

constexpr uint8_t kSync = 0x47;
constexpr uint8_t kTransportError = 0x80;
// Fewer packets than this are taken for chance sync bytes.
constexpr uint64_t kMinPackets = 8;

struct Layout {
  uint64_t packet;
  uint64_t syncAt;  // within the packet
};

constexpr Layout kPlain{188, 0};
constexpr Layout kStamped{192, 4};

// Three packets in the first sector, each with its sync byte and without
// the transport-error bit.
bool Starts(const uint8_t* s, const Layout& l) {
  for (uint64_t k = 0; k < 3; ++k) {
    const uint64_t at = l.syncAt + k * l.packet;
    if (s[at] != kSync || (s[at + 1] & kTransportError)) return false;
  }
  return true;
}

}  // namespace

void FileMPEGTSAnalyser::RegisterSignatures(std::vector<SignatureEntry>& list) {
  // The byte after the sync byte holds the error bit (clear), the payload
  // start and priority bits and the top of the packet id.
  for (uint8_t b = 0; b < kTransportError; ++b) Register(list, {kSync, b});
  for (uint8_t b = 0; b < kTransportError; ++b) Register(list, {kSync, b}, static_cast<uint32_t>(kStamped.syncAt));
}

int FileMPEGTSAnalyser::CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController*) {
  if (stream_.Inside(record->startSector)) return 0;
  if (Starts(sector, kPlain)) {
    record->fileType = qm::FILE_TYPE_TS;
  } else if (Starts(sector, kStamped)) {
    record->fileType = qm::FILE_TYPE_MTS;
  } else {
    return 0;
  }
  return 1;
}

int FileMPEGTSAnalyser::ComputeSize(CRawFileInfo* record, IStorageDev* device) {
  ByteWindowReader reader(device, record->startSector);
  const uint8_t* first = reader.ByteAt(0, kSectorSize);
  if (!first) return 0;
  Layout layout;
  if (Starts(first, kPlain)) {
    layout = kPlain;
  } else if (Starts(first, kStamped)) {
    layout = kStamped;
  } else {
    return 0;
  }
  const uint64_t limit = CarveLimit(device, record->startSector);
  uint64_t position = 0;
  uint64_t packets = 0;
  while (layout.packet <= limit - position) {
    uint8_t sync;
    if (!reader.U8(position + layout.syncAt, &sync) || sync != kSync) break;
    position += layout.packet;
    ++packets;
  }
  if (packets < kMinPackets) return 0;
  record->size = position;
  stream_.Cover(record->startSector, position);
  return 1;
}
