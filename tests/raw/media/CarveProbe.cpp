/*
 * Implements the probe helpers. CarveAt reads one sector through a disk device and notes whether
 * any registered signature matches two bytes there. It then runs CheckHeader, and runs ComputeSize
 * on the same device when the header left the size at 0. CarveBytes feeds CarveAt a temporary
 * image it writes itself. CarveWithCode feeds it every analyser the media and document families
 * create for a code. The rest builds byte fixtures and reads manifests and their size rules.
 */
#include "CarveProbe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "TestSupport.h"
#include "storage/DiskDev.h"

namespace qmtest {

CarveResult CarveAt(IRawFileAnalyser& analyser, const std::string& image, uint64_t startSector) {
  CarveResult result;
  CDiskDev device(image);
  EXPECT_TRUE(device.IsOpen()) << image;
  // A start sector at or past the device's end, or a failed read, returns the default result with
  // every flag false and size 0.
  if (device.GetSectorCount() <= startSector) return result;
  uint8_t sector[512];
  if (!device.ReadSectors(sector, startSector, 1)) return result;

  std::vector<SignatureEntry> signatures;
  analyser.RegisterSignatures(signatures);
  for (const SignatureEntry& entry : signatures) {
    EXPECT_GE(entry.bytes.size(), 2u);
    // The two sector bytes at the signature's offset are joined low byte first before comparing
    // with Key(); a match only sets offered and never gates the header test below.
    if (entry.Key() == static_cast<uint16_t>(sector[entry.offset] | (sector[entry.offset + 1] << 8)))
      result.offered = true;
  }

  CRawFileInfo record;
  record.startSector = startSector;
  result.hit = analyser.CheckHeader(sector, &record, nullptr) != 0;
  if (!result.hit) return result;
  // Sized only when ComputeSize returns nonzero and also leaves a nonzero size in the record.
  if (record.size == 0) result.sized = analyser.ComputeSize(&record, &device) != 0 && record.size != 0;
  else result.sized = true;
  result.size = record.size;
  result.type = record.fileType;
  return result;
}

CarveResult CarveBytes(IRawFileAnalyser& analyser, const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& tail) {
  TempDir dir;
  std::vector<uint8_t> image = bytes;
  image.insert(image.end(), tail.begin(), tail.end());
  // Pads with zeros to whole 512-byte sectors: 700 bytes plus a 2048-byte tail make 2748, padded
  // to 3072, six sectors.
  image.resize((image.size() + 511) / 512 * 512, 0);
  // Empty bytes and tail would leave no sector 0 to read, so one zero sector is written instead.
  if (image.empty()) image.resize(512, 0);
  std::string path = dir.str() + "/carve.img";
  WriteFileBytes(path, image);
  return CarveAt(analyser, path, 0);
}

std::unique_ptr<IRawFileAnalyser> AnalyserFor(int32_t code) {
  AnalyserList list;
  CreateMediaAnalysers(code, list);
  CreateDocumentAnalysers(code, list);
  if (list.empty()) return nullptr;
  return std::move(list.front());
}

CarveResult CarveWithCode(int32_t code, const std::string& image, uint64_t startSector) {
  AnalyserList list;
  CreateMediaAnalysers(code, list);
  CreateDocumentAnalysers(code, list);
  EXPECT_FALSE(list.empty()) << "no analyser for code " << code;
  CarveResult result;
  for (auto& analyser : list) {
    result = CarveAt(*analyser, image, startSector);
    // If no analyser is both offered and a hit, the result returned is the last analyser's.
    if (result.offered && result.hit) break;
  }
  return result;
}

std::vector<uint8_t> UnrelatedBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  // Setting the top bit keeps every byte in 0x80–0xFF; a given seed always yields the same bytes.
  for (auto& b : bytes) b = static_cast<uint8_t>(random() | 0x80);
  return bytes;
}

void PutLe16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  for (int i = 0; i < 2; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutLe64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
  if (b.size() < at + 8) b.resize(at + 8);
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutBe16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}
void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void PutText(std::vector<uint8_t>& b, size_t at, const std::string& text) {
  if (b.size() < at + text.size()) b.resize(at + text.size());
  std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<ManifestEntry> ReadManifest(const std::string& path) {
  std::vector<ManifestEntry> entries;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    ManifestEntry e;
    // Lines missing any of the six whitespace-separated fields are skipped; a file that cannot be
    // opened yields an empty list.
    if (row >> e.name >> e.startSector >> e.length >> e.code >> e.type >> e.expect) entries.push_back(e);
  }
  return entries;
}

uint64_t ExpectedSize(const ManifestEntry& e) {
  if (e.expect == "exact") return e.length;
  if (e.expect == "plus1024") return e.length + 1024;
  if (e.expect == "minus1") return e.length - 1;
  if (e.expect == "none") return 0;
  // Any other text is read as a decimal byte count; std::stoull throws when it does not start with
  // a number.
  return std::stoull(e.expect);
}

}  // namespace qmtest
