// Builds FILE records byte by byte for the cases real tools cannot make
// (malformed run lists, damaged update sequences, odd name orders).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ntfstest {

// Little-endian writers at byte offset at; nothing checks that at plus the width fits the vector.
inline void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Attributes are collected in call order and laid out back to back by Build; every setter returns
// *this so a record is written as one chain.
class RecordBuilder {
public:
  // number goes to the record-number field at offset 44.
  explicit RecordBuilder(uint32_t number = 64) : number_(number) {}

  RecordBuilder& Flags(uint16_t flags) { flags_ = flags; return *this; }
  RecordBuilder& Base(uint64_t base) { base_ = base; return *this; }

  // The first 32 bytes hold four times, time to time + 3, and offset 32 holds the attribute bits,
  // all in a 72-byte resident attribute of type 0x10.
  RecordBuilder& StandardInformation(uint32_t attributes, uint64_t time = 0x01D9000000000000ull) {
    std::vector<uint8_t> v(72, 0);
    for (int i = 0; i < 4; ++i) Put64(v, 8 * i, time + i);
    Put32(v, 32, attributes);
    return Resident(0x10, v);
  }

  RecordBuilder& FileName(uint64_t parent, const std::u16string& name, uint8_t nameSpace = 1,
                          uint32_t flags = 0, uint64_t dataSize = 0) {
    std::vector<uint8_t> v(66 + 2 * name.size(), 0);
    // Sequence 1 goes in the top 16 bits of the parent reference: parent 40 becomes
    // 0x0001000000000028.
    Put64(v, 0, parent | (uint64_t{1} << 48));
    // These times use a different base from StandardInformation's default, so a test can tell
    // which attribute a time came from.
    for (int i = 0; i < 4; ++i) Put64(v, 8 + 8 * i, 0x01D8000000000000ull + 16 + i);
    Put64(v, 40, dataSize);
    Put64(v, 48, dataSize);
    Put32(v, 56, flags);
    // The length is in UTF-16 units and held in one byte; the name's bytes follow from offset 66.
    v[64] = static_cast<uint8_t>(name.size());
    v[65] = nameSpace;
    for (size_t i = 0; i < name.size(); ++i) Put16(v, 66 + 2 * i, name[i]);
    return Resident(0x30, v);
  }

  RecordBuilder& ResidentData(const std::vector<uint8_t>& value) { return Resident(0x80, value); }

  // A resident attribute of any type, value at offset 24 (no name).
  RecordBuilder& Resident(uint32_t type, const std::vector<uint8_t>& value, uint16_t flags = 0) {
    // The attribute is rounded up to a multiple of 8: a 10-byte value gives 24 + 10 = 34, rounded
    // to 40.
    size_t length = (24 + value.size() + 7) & ~size_t{7};
    std::vector<uint8_t> a(length, 0);
    Put32(a, 0, type);
    Put32(a, 4, static_cast<uint32_t>(length));
    Put16(a, 12, flags);
    Put32(a, 16, static_cast<uint32_t>(value.size()));
    Put16(a, 20, 24);
    std::memcpy(a.data() + 24, value.data(), value.size());
    attributes_.push_back(a);
    return *this;
  }

  RecordBuilder& NonResident(uint32_t type, const std::vector<uint8_t>& runList, uint64_t dataSize,
                             uint64_t startVcn = 0, uint16_t flags = 0, const std::u16string& name = u"") {
    size_t nameBytes = name.size() * 2;
    // The run list follows the 64-byte header and the name, rounded to 8: name "ads" gives 64 + 6
    // = 70, so runOffset is 72.
    size_t runOffset = (64 + nameBytes + 7) & ~size_t{7};
    size_t length = (runOffset + runList.size() + 7) & ~size_t{7};
    std::vector<uint8_t> a(length, 0);
    Put32(a, 0, type);
    Put32(a, 4, static_cast<uint32_t>(length));
    a[8] = 1;
    a[9] = static_cast<uint8_t>(name.size());
    Put16(a, 10, 64);
    Put16(a, 12, flags);
    Put64(a, 16, startVcn);
    Put16(a, 32, static_cast<uint16_t>(runOffset));
    // The allocated size is dataSize rounded up to 4096 (16000 gives 16384), and both following
    // sizes are dataSize itself.
    Put64(a, 40, (dataSize + 4095) & ~uint64_t{4095});
    Put64(a, 48, dataSize);
    Put64(a, 56, dataSize);
    for (size_t i = 0; i < name.size(); ++i) Put16(a, 64 + 2 * i, name[i]);
    std::memcpy(a.data() + runOffset, runList.data(), runList.size());
    attributes_.push_back(a);
    return *this;
  }

  RecordBuilder& NonResidentData(const std::vector<uint8_t>& runList, uint64_t dataSize, uint64_t startVcn = 0,
                                 uint16_t flags = 0) {
    return NonResident(0x80, runList, dataSize, startVcn, flags);
  }

  // Appends the bytes unchanged, for attributes the other methods cannot shape.
  RecordBuilder& Raw(const std::vector<uint8_t>& attribute) {
    attributes_.push_back(attribute);
    return *this;
  }

  // 1024 bytes with the update sequence in place (as on disk).
  std::vector<uint8_t> Build() const {
    // The header has the update sequence at 48 with 3 entries (the number plus two sectors),
    // attributes from 56, an allocated size of 1024, and the base and record number.
    std::vector<uint8_t> r(1024, 0);
    std::memcpy(r.data(), "FILE", 4);
    Put16(r, 4, 48);
    Put16(r, 6, 3);
    Put64(r, 8, 0x1234);
    Put16(r, 16, 1);
    Put16(r, 18, 1);
    Put16(r, 20, 56);
    Put16(r, 22, flags_);
    Put32(r, 28, 1024);
    Put64(r, 32, base_);
    Put32(r, 44, number_);
    size_t at = 56;
    for (const auto& a : attributes_) {
      std::memcpy(r.data() + at, a.data(), a.size());
      at += a.size();
    }
    // The end marker follows the last attribute; bytes in use at 24 count it and four more bytes,
    // hence at + 8.
    Put32(r, at, 0xFFFFFFFF);
    Put32(r, 24, static_cast<uint32_t>(at + 8));
    // Update sequence: number 0x0101; the real tails go into the array.
    Put16(r, 48, 0x0101);
    // The last two bytes of each sector go into the array at 50 and 52 and are replaced by 0x0101,
    // so a reader must undo this before those bytes mean anything.
    for (int s = 0; s < 2; ++s) {
      size_t tail = 512 * (s + 1) - 2;
      r[50 + 2 * s] = r[tail];
      r[51 + 2 * s] = r[tail + 1];
      Put16(r, tail, 0x0101);
    }
    return r;
  }

private:
  uint32_t number_;
  // Flags(0) clears this and gives the deleted record the tests use.
  uint16_t flags_ = 0x01;
  uint64_t base_ = 0;
  std::vector<std::vector<uint8_t>> attributes_;
};

}  // namespace ntfstest
