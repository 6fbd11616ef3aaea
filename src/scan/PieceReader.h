// Reading a file's pieces ahead: a thread of its own reads the next pieces
// from the device while the caller writes the one before, so that device
// and target work at the same time. The thread is started once and serves
// every file of a recovery run.
//
// Only this thread reads the device while pieces are pending: the caller
// reads nothing itself until it has taken them all or called Abort.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "storage/SectorRanges.h"

class IStorageDev;

namespace qm {

// Reads count sectors from sector into out (count * 512 bytes), of which
// the device has the first present; the rest, and the sectors that cannot
// be read even one by one, are zeros and land in lost, counted from sector.
// stop, when given, is asked while bad sectors are read around.
void ReadPiece(IStorageDev* device, uint64_t sector, uint64_t count, uint64_t present, uint8_t* out,
               SectorRanges* lost, const std::function<bool()>& stop = {});

class PieceReader {
public:
  static constexpr int kDepth = 3;

  struct Piece {
    IStorageDev* device = nullptr;
    uint64_t sector = 0;
    uint64_t count = 0;
    uint64_t present = 0;
    std::unique_ptr<uint8_t[]> bytes;  // count * 512, zeros where lost
    SectorRanges lost;
    bool read = false;
  };

  // Pieces of up to pieceSectors sectors. Throws std::system_error when the
  // thread cannot be started.
  explicit PieceReader(uint64_t pieceSectors);
  ~PieceReader();
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;

  uint64_t PieceSectors() const { return pieceSectors_; }
  bool Full() const { return queued_ == kDepth; }
  bool Empty() const { return queued_ == 0; }

  // Queues a piece as for ReadPiece; only when not Full.
  void Submit(IStorageDev* device, uint64_t sector, uint64_t count, uint64_t present);
  // The oldest piece, once read; only when not Empty. cancelled is asked
  // about every 50 ms while this waits; once it answers true, bad sectors
  // are no longer read around (they count as lost). The piece stays the
  // caller's until Release.
  const Piece& Take(const std::function<bool()>& cancelled);
  void Release();
  // Drops the pieces not yet taken; returns when the thread reads no more.
  void Abort();

private:
  void Run();

  const uint64_t pieceSectors_;
  Piece pieces_[kDepth];
  // The caller's side: the oldest piece not yet released, and how many are
  // submitted and not yet released.
  int head_ = 0;
  int queued_ = 0;
  // Shared with the thread, under lock_.
  std::mutex lock_;
  std::condition_variable wake_;  // work for the thread, or its end
  std::condition_variable done_;  // a piece read, or the thread idle
  int next_ = 0;    // the next piece the thread reads
  int unread_ = 0;  // pieces submitted and not yet begun
  bool busy_ = false;
  bool quit_ = false;
  std::atomic<bool> stop_{false};  // no more reading around bad sectors
  std::thread thread_;
};

}  // namespace qm
