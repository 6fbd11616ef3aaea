/*
 * Reads an LDM record's fields one after another, each call starting where the previous one
 * stopped. A counted field is a length byte and then that many bytes, so "02 01 00" makes Number()
 * return 256 and move three bytes on.
 */
#include "storage/enum/LdmFieldReader.h"

uint64_t LdmFieldReader::Number() {
  const uint8_t n = data_.U8At(at_);
  // A zero, over-long or truncated count moves past the count byte only, so the next field is read
  // from the byte after it.
  if (n == 0 || n > 64 || !data_.Has(at_ + 1, n)) {
    ++at_;
    return UINT64_MAX;
  }
  uint64_t value = 0;
  for (size_t i = 0; i < n; ++i) value = (value << 8) | data_.U8At(at_ + 1 + i);
  at_ += 1 + n;
  return value;
}

std::string LdmFieldReader::Text() {
  const uint8_t n = data_.U8At(at_);
  if (n == 0 || !data_.Has(at_ + 1, n)) {
    ++at_;
    return {};
  }
  std::string text(reinterpret_cast<const char*>(data_.data() + at_ + 1), n);
  at_ += 1 + n;
  return text;
}

uint8_t LdmFieldReader::Byte() {
  const uint8_t b = data_.U8At(at_);
  ++at_;
  return b;
}

uint64_t LdmFieldReader::Fixed64() {
  uint64_t v = 0;
  // The position still moves by all eight bytes on a failed read, keeping later fields in step.
  if (!data_.Be64(at_, &v)) v = 0;
  at_ += 8;
  return v;
}

void LdmFieldReader::Bytes(uint8_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = data_.U8At(at_ + i);
  at_ += n;
}
