// The bytes of a file whose place on the device is known or supposed (a
// chain of clusters, a carved run, a candidate being tried), as the content
// checks read them: random access by file offset, each read checked against
// the file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class IStorageDev;

namespace qm::raw {

class IContentSource {
public:
  virtual ~IContentSource() = default;
  virtual uint64_t Size() const = 0;
  // Copies n bytes from offset; false when they pass the end or cannot be
  // read.
  virtual bool Read(uint64_t offset, uint8_t* out, size_t n) = 0;
};

class CMemoryContentSource : public IContentSource {
public:
  CMemoryContentSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t offset, uint8_t* out, size_t n) override;

private:
  const uint8_t* data_;
  size_t size_;
};

struct SectorExtent {
  uint64_t firstSector;
  uint64_t sectors;
};

// A file made of extents of device sectors, in order; reads go through a
// cache of one 64 KiB block of the file.
class CExtentContentSource : public IContentSource {
public:
  // blockBytes: how much one device read brings (a multiple of 512); small
  // blocks suit searches that read little of many candidates.
  CExtentContentSource(IStorageDev* device, std::vector<SectorExtent> extents, uint64_t size,
                       uint64_t blockBytes = 65536);
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t offset, uint8_t* out, size_t n) override;

private:
  bool Load(uint64_t block);

  IStorageDev* device_;
  std::vector<SectorExtent> extents_;
  std::vector<uint64_t> extentOffsets_;  // file offset where each extent starts
  uint64_t size_;
  uint64_t blockBytes_;
  std::vector<uint8_t> cache_;
  uint64_t cachedBlock_ = ~0ull;
  uint64_t cachedBytes_ = 0;
};

// Reads a source from the start, a byte at a time, in 64 KiB pieces.
// Copies go on independently (a search tries several continuations).
class CContentStream {
public:
  explicit CContentStream(IContentSource& source) : source_(&source) {}
  // Goes on from the same offset in another source (which holds the same
  // bytes before it).
  void Rebind(IContentSource& source) {
    source_ = &source;
    at_ = end_ = 0;
    bufferEnd_ = position_;
    fillBytes_ = 4096;
  }
  // The next byte, or -1 at the end or after a read error.
  int Next() {
    if (at_ == end_ && !Fill()) return -1;
    ++position_;
    return buffer_[at_++];
  }
  // -1 like Next, without consuming.
  int Peek() {
    if (at_ == end_ && !Fill()) return -1;
    return buffer_[at_];
  }
  // The next n bytes where they are buffered already, else null; Take
  // consumes them.
  const uint8_t* Ahead(size_t n) const { return end_ - at_ >= n ? buffer_ + at_ : nullptr; }
  void Take(size_t n) {
    at_ += n;
    position_ += n;
  }
  uint64_t Position() const { return position_; }
  uint64_t Size() const { return source_->Size(); }
  // Moves to an offset at or after the current one.
  void SkipTo(uint64_t offset);

private:
  bool Fill();

  IContentSource* source_;
  uint8_t buffer_[65536];
  size_t at_ = 0;
  size_t end_ = 0;
  uint64_t position_ = 0;   // offset of the next byte
  uint64_t bufferEnd_ = 0;  // offset just past the buffered bytes
  size_t fillBytes_ = sizeof buffer_;  // after a rebind small at first, then doubling
};

}  // namespace qm::raw
