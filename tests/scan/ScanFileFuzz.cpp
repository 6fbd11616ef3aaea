// Fuzz target: a saved scan file as read from a disk. The input is tried
// as a whole file, as the payload behind a valid header and checksum (so
// the inflater and the decoder see it, not just the checksum test), and as
// the decoded payload itself. Whatever decodes must encode back to what
// decodes to the same encoding.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fs/FileNode.h"
#include "scan/ScanDecoder.h"
#include "scan/ScanEncoder.h"
#include "scan/ScanFile.h"
#include "scan/ScanFileFormat.h"
#include "scan/Sha256.h"

namespace {

void PutLe(std::vector<uint8_t>& out, size_t offset, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A file whose header and checksum are right around stored bytes; the
// inflated size comes from the first four input bytes.
std::vector<uint8_t> Wrapped(const uint8_t* data, size_t size) {
  uint32_t inflated = 0;
  if (size >= 4) std::memcpy(&inflated, data, 4);
  const uint8_t* stored = size >= 4 ? data + 4 : data;
  const size_t storedSize = size >= 4 ? size - 4 : 0;
  std::vector<uint8_t> file(qm::kScanFileHeaderSize, 0);
  std::memcpy(file.data(), qm::kScanFileMagic, sizeof qm::kScanFileMagic);
  PutLe(file, qm::kHeaderVersion, qm::kScanFileVersion, 4);
  PutLe(file, qm::kHeaderFlags, qm::kScanFileDeflated, 4);
  PutLe(file, qm::kHeaderStoredSize, storedSize, 8);
  PutLe(file, qm::kHeaderPayloadSize, inflated % (4u << 20), 8);
  file.insert(file.end(), stored, stored + storedSize);
  const qm::Sha256Digest sum = qm::Sha256::Of(file.data(), file.size());
  file.insert(file.end(), sum.begin(), sum.end());
  return file;
}

void CheckRoundTrip(const qm::ScanFacts& facts, const CFileSystemNode* root) {
  const std::vector<uint8_t> once = qm::EncodeScan(facts, root);
  qm::ScanFacts again;
  std::unique_ptr<CFileSystemNode> tree;
  if (!qm::DecodeScan(ByteSpan(once.data(), once.size()), &again, &tree)) __builtin_trap();
  if (qm::EncodeScan(again, tree.get()) != once) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::ScanFacts facts;
  std::unique_ptr<CFileSystemNode> root;
  if (qm::ParseScanFileBytes(ByteSpan(data, size), &facts, &root) == qm::ScanFileStatus::kOk) {
    CheckRoundTrip(facts, root.get());
  }
  const std::vector<uint8_t> file = Wrapped(data, size);
  root.reset();
  if (qm::ParseScanFileBytes(ByteSpan(file.data(), file.size()), &facts, &root) == qm::ScanFileStatus::kOk) {
    CheckRoundTrip(facts, root.get());
  }
  root.reset();
  if (qm::DecodeScan(ByteSpan(data, size), &facts, &root)) {
    root->RecomputeStatistics();
    CheckRoundTrip(facts, root.get());
  }
  return 0;
}
