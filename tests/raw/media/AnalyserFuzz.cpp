// Fuzzes each analyser directly: the first input byte picks a registered
// signature, which is written at its place in the first sector so that
// every input reaches the analyser's header test and size walk; the second
// byte chooses whether reads running past the device's end fail or come
// back shortened. The engine-level target finds signatures by chance only.
#include <cstring>
#include <vector>

#include "../MemoryDevice.h"
#include "fs/ScanOptions.h"
#include "raw/AnalyserRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AnalyserList* analysers = [] {
    auto* list = new AnalyserList;
    CreateAnalysers(ScanOptions::AllRawFileTypes(), *list);
    return list;
  }();
  static std::vector<SignatureEntry>* signatures = [] {
    auto* list = new std::vector<SignatureEntry>;
    for (auto& analyser : *analysers) analyser->RegisterSignatures(*list);
    return list;
  }();
  if (size < 2 || signatures->empty()) return 0;
  // Keeps the walks that stop only at the largest size short.
  GetScanOptions().maxRawFileSize = 4000000;

  const SignatureEntry& signature = (*signatures)[data[0] % signatures->size()];
  std::vector<uint8_t> bytes(data + 2, data + size);
  if (bytes.size() < kSectorSize) bytes.resize(kSectorSize, 0);
  std::memcpy(bytes.data() + signature.offset, signature.bytes.data(), signature.bytes.size());
  MemoryDevice device(bytes, (data[1] & 1) != 0);

  uint8_t sector[kSectorSize];
  std::memcpy(sector, bytes.data(), kSectorSize);
  CRawFileInfo record;
  if (signature.analyser->CheckHeader(sector, &record, nullptr) != 0 && record.size == 0)
    signature.analyser->ComputeSize(&record, &device);
  return 0;
}
