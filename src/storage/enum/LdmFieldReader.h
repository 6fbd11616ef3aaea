// Reads the fields of an LDM database record in order: counted numbers
// and texts (a length byte, then that many bytes, big-endian), and fixed
// runs of bytes. Reads past the record's data give all-ones numbers, empty
// texts and zero bytes, never bytes from outside it.
#pragma once

#include <cstdint>
#include <string>

#include "storage/ByteSpan.h"

class LdmFieldReader {
public:
  explicit LdmFieldReader(ByteSpan data) : data_(data) {}

  uint64_t Number();
  std::string Text();
  uint8_t Byte();
  uint64_t Fixed64();
  // Copies n bytes (zeros where the data ends).
  void Bytes(uint8_t* out, size_t n);
  void Skip(size_t n) { at_ += n; }

private:
  ByteSpan data_;
  size_t at_ = 0;
};
