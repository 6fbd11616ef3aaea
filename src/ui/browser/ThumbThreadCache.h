// The thumbnail view of the file browser: miniatures of the visible cells,
// read from the scanned device and decoded by a worker thread of the view,
// kept scaled in a cache until the model changes. Requests wait in a queue
// of at most 40, newest first, so fast scrolling drops stale ones.
//
// The worker reads without holding the view's lock, so painting never
// waits for the device, and through a reader that closing the view can
// give up on: a card that stops answering never keeps the view from
// closing.
#pragma once

#include <QImage>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "ui/browser/DRThumbnailCtrl.h"

class CFileNode;
class CInterruptibleDev;
class IStorageDev;

class ThumbThreadCache : public DRThumbnailCtrl {
  Q_OBJECT

public:
  static constexpr int kQueueLimit = 40;
  static constexpr uint64_t kMaxFileSize = 15 * 1024 * 1024;

  ThumbThreadCache(QWidget* parent, int id);
  ~ThumbThreadCache() override;

  // Set once, before the first request.
  void SetDevice(IStorageDev* device);
  // Empties the cache and the queue first.
  void SetModel(IDRThumbnailModel* model) override;
  void RequestThumbnail(int cell) override;
  bool DrawThumbnail(QPainter& painter, int cell, const QRect& image, QRect* drawn) override;

  // Cells waiting to be decoded, next first.
  std::vector<int> QueuedCells() const;
  // Whether the cell has a cache entry, and the size of its picture (empty
  // for a file that could not be read or decoded).
  bool IsCached(int cell, QSize* size = nullptr) const;
  // Keeps the worker from taking new work while set (tests use it to
  // stand for a busy worker).
  void SetHold(bool hold);

  // Reads and decodes one file into a picture scaled for a cell; a null
  // image when reading or decoding fails.
  static QImage LoadMiniature(IStorageDev* device, CFileNode* node);

private:
  void Work();
  void OnThumbReady(int cell);

  std::unique_ptr<CInterruptibleDev> reader_;  // over the scanned device
  mutable std::mutex lock_;
  uint64_t generation_ = 0;  // counts model changes: a late picture of an old model is dropped
  std::condition_variable wake_;
  std::map<int, QImage> cache_;
  std::deque<std::pair<int, CFileNode*>> queue_;
  std::atomic<bool> hold_{false};
  std::atomic<bool> held_{false};
  std::atomic<bool> stop_{false};
  std::thread worker_;
};
