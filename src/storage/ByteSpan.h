// Checked little- and big-endian reads over bytes that came from a disk.
// Every read tests offset + size against the length first; a bad read
// returns false (or an empty span) and leaves the output untouched.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteSpan {
public:
  ByteSpan() = default;
  ByteSpan(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  bool Has(size_t offset, size_t length) const { return offset <= size_ && length <= size_ - offset; }

  // The sub-range [offset, offset + length), or an empty span when it does
  // not lie inside.
  ByteSpan Slice(size_t offset, size_t length) const {
    return Has(offset, length) ? ByteSpan(data_ + offset, length) : ByteSpan();
  }
  ByteSpan From(size_t offset) const { return offset <= size_ ? ByteSpan(data_ + offset, size_ - offset) : ByteSpan(); }

  bool U8(size_t offset, uint8_t* out) const {
    if (!Has(offset, 1)) return false;
    *out = data_[offset];
    return true;
  }
  bool Le16(size_t offset, uint16_t* out) const { return Le(offset, out); }
  bool Le32(size_t offset, uint32_t* out) const { return Le(offset, out); }
  bool Le64(size_t offset, uint64_t* out) const { return Le(offset, out); }
  bool Be16(size_t offset, uint16_t* out) const { return Be(offset, out); }
  bool Be32(size_t offset, uint32_t* out) const { return Be(offset, out); }
  bool Be64(size_t offset, uint64_t* out) const { return Be(offset, out); }

  // Unchecked-looking forms that return 0 when out of range, for code that
  // has already tested Has() for the whole structure.
  uint8_t U8At(size_t offset) const { return Has(offset, 1) ? data_[offset] : 0; }
  uint16_t Le16At(size_t offset) const { uint16_t v = 0; Le(offset, &v); return v; }
  uint32_t Le32At(size_t offset) const { uint32_t v = 0; Le(offset, &v); return v; }
  uint64_t Le64At(size_t offset) const { uint64_t v = 0; Le(offset, &v); return v; }
  uint16_t Be16At(size_t offset) const { uint16_t v = 0; Be(offset, &v); return v; }
  uint32_t Be32At(size_t offset) const { uint32_t v = 0; Be(offset, &v); return v; }

  bool Equals(size_t offset, const void* bytes, size_t length) const {
    return Has(offset, length) && std::memcmp(data_ + offset, bytes, length) == 0;
  }

private:
  // One load and, where the byte order differs from the host's, one swap:
  // these reads run for every sector of a scan.
  template <typename T>
  bool Le(size_t offset, T* out) const {
    if (!Has(offset, sizeof(T))) return false;
    T v;
    std::memcpy(&v, data_ + offset, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) v = Swapped(v);
    *out = v;
    return true;
  }
  template <typename T>
  bool Be(size_t offset, T* out) const {
    if (!Has(offset, sizeof(T))) return false;
    T v;
    std::memcpy(&v, data_ + offset, sizeof(T));
    if constexpr (std::endian::native == std::endian::little) v = Swapped(v);
    *out = v;
    return true;
  }
  template <typename T>
  static T Swapped(T v) {
    if constexpr (sizeof(T) == 2) return static_cast<T>(__builtin_bswap16(v));
    if constexpr (sizeof(T) == 4) return static_cast<T>(__builtin_bswap32(v));
    if constexpr (sizeof(T) == 8) return static_cast<T>(__builtin_bswap64(v));
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};
