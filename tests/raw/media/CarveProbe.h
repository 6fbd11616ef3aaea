// Runs one analyser over a file laid into a disk image the way the
// signature engine does: CheckHeader on the first sector, then ComputeSize
// through a device over the image when the header left the size open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raw/AnalyserFamilies.h"

namespace qmtest {

struct CarveResult {
  bool offered = false;  // a registered signature's first two bytes begin the sector
  bool hit = false;      // CheckHeader answered yes
  bool sized = false;    // ComputeSize succeeded (or the header gave the size)
  uint64_t size = 0;
  int32_t type = 0;
};

CarveResult CarveAt(IRawFileAnalyser& analyser, const std::string& image, uint64_t startSector);

// Writes bytes at sector 0 of a fresh image, followed by tail (unrelated
// data) and padded to whole sectors, and carves from sector 0.
CarveResult CarveBytes(IRawFileAnalyser& analyser, const std::vector<uint8_t>& bytes,
                       const std::vector<uint8_t>& tail = {});

// The first analyser the families create for a type code.
std::unique_ptr<IRawFileAnalyser> AnalyserFor(int32_t code);

// As the engine asks them: the analysers created for a code in turn, the
// first one offered the sector and answering yes carves it.
CarveResult CarveWithCode(int32_t code, const std::string& image, uint64_t startSector);

// Bytes that no analyser takes for a file start or a file's continuation
// (every byte >= 0x80).
std::vector<uint8_t> UnrelatedBytes(size_t count, uint32_t seed = 1);

// Little helpers for building byte fixtures.
void PutLe16(std::vector<uint8_t>& b, size_t at, uint16_t v);
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v);
void PutLe64(std::vector<uint8_t>& b, size_t at, uint64_t v);
void PutBe16(std::vector<uint8_t>& b, size_t at, uint16_t v);
void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v);
void PutText(std::vector<uint8_t>& b, size_t at, const std::string& text);
std::vector<uint8_t> Bytes(const std::string& text);

// One file of a fixture image's manifest.
struct ManifestEntry {
  std::string name;
  uint64_t startSector = 0;
  uint64_t length = 0;
  int32_t code = 0;
  int32_t type = 0;
  std::string expect;  // "exact", "plus1", "none" or a number of bytes
};
std::vector<ManifestEntry> ReadManifest(const std::string& path);

// The size the entry's analyser promises: the file's length ("exact"), 1 KiB
// more ("plus1024": the Visio rule), one byte less ("minus1": HTML ends at
// its closing tag, before the line break), 0 ("none": not sized) or the
// number given.
uint64_t ExpectedSize(const ManifestEntry& e);

}  // namespace qmtest
