// What a saved scan remembers of the device it was made from, so that a
// scan reopened later is only applied to that same device: where it was,
// its size, its model and serial where known, and a fingerprint of its
// contents (SHA-256 of its first and last MiB and of six MiB between).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scan/Sha256.h"

class IStorageDev;

namespace qm {

struct FingerprintSample {
  uint64_t firstSector = 0;
  uint64_t sectorCount = 0;
  bool readable = true;  // false when a read failed (those sectors hashed as zeros)
  Sha256Digest digest{};
  bool operator==(const FingerprintSample&) const = default;
};

struct SourceIdentity {
  // The device node or image file: for a partition, the disk's, with the
  // partition's first sector on it.
  std::string path;
  uint64_t startSector = 0;
  uint64_t sectorCount = 0;  // of what was scanned
  int32_t deviceType = 0;    // of what was scanned (0 a whole disk)
  std::string model;         // "" when unknown (image files)
  std::string serial;
  std::vector<FingerprintSample> fingerprint;
  bool operator==(const SourceIdentity&) const = default;
};

// Sectors of one sample: one MiB.
constexpr uint64_t kFingerprintSampleSectors = 2048;

// The fingerprint of device, read now: its first and its last MiB and six
// MiB spread evenly between (the whole device when it is smaller).
std::vector<FingerprintSample> ReadFingerprint(IStorageDev* device);

// How device (with its model and serial, "" when unknown) differs from the
// saved identity, one sentence each; empty when it is the same source. A
// model or serial known on one side only is no difference (an image of the
// card has neither).
std::vector<std::wstring> SourceDifferences(const SourceIdentity& saved, IStorageDev* device, const std::string& model,
                                            const std::string& serial);

}  // namespace qm
