/*
 * Reads fixed-size sector pieces on a background thread into a ring of kDepth buffers. The caller
 * submits at slot head_+queued_ and takes at head_, using those two fields without the lock. The
 * thread reads at next_, while unread_ counts submitted slots not yet begun, both under lock_.
 * ReadPiece zero-fills its buffer, records absent and unreadable sectors relative to the piece
 * start, and reads around bad sectors when a whole read fails. stop_ ends that fallback; Take's
 * callback or Abort sets it, and it is cleared once the queue drains.
 */
#include "scan/PieceReader.h"

#include <chrono>
#include <cstring>

#include "storage/IStorageDev.h"
#include "storage/ReadAround.h"

namespace qm {

void ReadPiece(IStorageDev* device, uint64_t sector, uint64_t count, uint64_t present, uint8_t* out,
               SectorRanges* lost, const std::function<bool()>& stop) {
  std::memset(out, 0, count * kSectorSize);
  // With count 8 and present 5, sectors 5 to 7 are lost.
  if (present < count) lost->Add(present, count - present);
  if (present == 0 || device->ReadSectors(out, sector, present)) return;
  SectorRanges bad;
  ReadAroundBadSectors([device](uint8_t* to, uint64_t s, uint64_t n) { return device->ReadSectors(to, s, n); }, out,
                       sector, present, &bad, stop);
  // Bad ranges come back as absolute sector numbers; subtracting sector makes them piece-relative.
  for (const SectorRanges::Range& r : bad.Ranges()) lost->Add(r.first - sector, r.count);
}

PieceReader::PieceReader(uint64_t pieceSectors) : pieceSectors_(pieceSectors) {
  // Buffers are left uninitialised because ReadPiece zero-fills them before each read.
  for (Piece& p : pieces_) p.bytes = std::make_unique_for_overwrite<uint8_t[]>(pieceSectors * kSectorSize);
  // The thread starts only after every buffer exists.
  thread_ = std::thread([this] { Run(); });
}

PieceReader::~PieceReader() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    quit_ = true;
    // stop_ cuts short a read in progress. quit_ ends the loop once that piece is done, so join
    // does not wait for a long read-around.
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void PieceReader::Run() {
  const std::function<bool()> stop = [this] { return stop_.load(); };
  std::unique_lock<std::mutex> lock(lock_);
  for (;;) {
    wake_.wait(lock, [&] { return quit_ || unread_ > 0; });
    if (quit_) return;
    Piece& p = pieces_[next_];
    next_ = (next_ + 1) % kDepth;
    --unread_;
    busy_ = true;
    // The lock is dropped during the device read so Submit and Take can run meanwhile.
    lock.unlock();
    ReadPiece(p.device, p.sector, p.count, p.present, p.bytes.get(), &p.lost, stop);
    lock.lock();
    p.read = true;
    busy_ = false;
    done_.notify_all();
  }
}

void PieceReader::Submit(IStorageDev* device, uint64_t sector, uint64_t count, uint64_t present) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    Piece& p = pieces_[(head_ + queued_) % kDepth];
    p.device = device;
    p.sector = sector;
    // count is clamped to the buffer size, and present to count.
    p.count = count < pieceSectors_ ? count : pieceSectors_;
    p.present = present < p.count ? present : p.count;
    p.lost.Clear();
    p.read = false;
    ++unread_;
  }
  // queued_ is updated outside the lock because only the caller thread touches it.
  ++queued_;
  wake_.notify_one();
}

const PieceReader::Piece& PieceReader::Take(const std::function<bool()>& cancelled) {
  Piece& p = pieces_[head_];
  std::unique_lock<std::mutex> lock(lock_);
  // The 50 ms timeout lets the cancel callback be polled; the wait ends once the piece is read.
  while (!done_.wait_for(lock, std::chrono::milliseconds(50), [&] { return p.read; })) {
    if (stop_ || !cancelled) continue;
    // The callback runs without lock_, so the thread can finish and mark a piece meanwhile.
    lock.unlock();
    const bool stop = cancelled();
    lock.lock();
    if (stop) stop_ = true;
  }
  return p;
}

void PieceReader::Release() {
  head_ = (head_ + 1) % kDepth;
  --queued_;
  // Nothing pending: a cancel seen while waiting concerned those pieces.
  if (queued_ == 0) stop_ = false;
}

void PieceReader::Abort() {
  {
    std::unique_lock<std::mutex> lock(lock_);
    // The pieces not begun are dropped; the one being read ends soon, its
    // bad sectors no longer read around.
    stop_ = true;
    unread_ = 0;
    // done_ is also signalled after each piece, which wakes this wait once the current read ends.
    done_.wait(lock, [&] { return !busy_; });
    // The next piece submitted goes where the thread reads next.
    head_ = next_;
  }
  queued_ = 0;
  stop_ = false;
}

}  // namespace qm
