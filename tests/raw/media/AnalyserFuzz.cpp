// Fuzzes each analyser directly: the first input byte picks an analyser
// (and, by how many times it wraps the list, whether reads running past
// the device's end fail or come back shortened), the second one of its
// signatures. The signature is written at its place in the first sector so that
// every input reaches the analyser's header test and size walk. The
// engine-level target finds signatures by chance only.
#include <cstring>
#include <vector>

#include "MemoryDev.h"
#include "fs/ScanOptions.h"
#include "raw/AnalyserRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AnalyserList* analysers = [] {
    auto* list = new AnalyserList;
    CreateAnalysers(ScanOptions::AllRawFileTypes(), *list);
    return list;
  }();
  // Signatures by analyser: one analyser may register many (transport
  // streams register one per second byte) without crowding out the rest.
  static std::vector<std::vector<SignatureEntry>>* signatures = [] {
    auto* lists = new std::vector<std::vector<SignatureEntry>>;
    for (auto& analyser : *analysers) {
      lists->emplace_back();
      analyser->RegisterSignatures(lists->back());
    }
    return lists;
  }();
  if (size < 2 || signatures->empty()) return 0;
  // Keeps the walks that stop only at the largest size short.
  GetScanOptions().maxRawFileSize = 4000000;

  const std::vector<SignatureEntry>& own = (*signatures)[data[0] % signatures->size()];
  if (own.empty()) return 0;
  const SignatureEntry& signature = own[data[1] % own.size()];
  const bool strictEnd = (data[0] / signatures->size()) & 1;
  std::vector<uint8_t> bytes(data + 2, data + size);
  if (bytes.size() < kSectorSize) bytes.resize(kSectorSize, 0);
  std::memcpy(bytes.data() + signature.offset, signature.bytes.data(), signature.bytes.size());
  qmtest::CMemoryDev device(bytes, strictEnd);

  uint8_t sector[kSectorSize];
  std::memcpy(sector, bytes.data(), kSectorSize);
  CRawFileInfo record;
  if (signature.analyser->CheckHeader(sector, &record, nullptr) != 0 && record.size == 0)
    signature.analyser->ComputeSize(&record, &device);
  return 0;
}
