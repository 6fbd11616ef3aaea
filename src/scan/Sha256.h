// SHA-256 (FIPS 180-4), for the fingerprint of a scanned source and the
// checksum of a saved scan. Small and dependency-free: nothing else in the
// engine needs a cryptographic library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qm {

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
public:
  Sha256();
  void Update(const void* data, size_t size);
  // The digest of everything added; the object must not be used afterwards.
  Sha256Digest Final();

  static Sha256Digest Of(const void* data, size_t size);

private:
  void Block(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> buffer_{};
  size_t buffered_ = 0;
  uint64_t totalBytes_ = 0;
};

}  // namespace qm
