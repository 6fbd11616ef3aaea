#include "ui/browser/ThumbThreadCache.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <chrono>
#include <vector>

#include "fs/FileNode.h"
#include "scan/ReadFileToMemory.h"
#include "scan/RecoveryJob.h"
#include "storage/InterruptibleDev.h"
#include "ui/preview/BreviaryImageLoadCallback.h"
#include "ui/browser/IDRThumbnailModel.h"
#include "ui/preview/PictureFit.h"
#include "ui/browser/ShellFileInfo.h"
#include "ui/browser/ThumbnailGrid.h"

// Decodes thumbnails on a worker thread. The GUI thread queues cells in RequestThumbnail, and Work
// pops them and reads and decodes each file with the lock released. It then stores the picture in
// cache_ and posts OnThumbReady back to the GUI thread, which repaints the cell. The queue, the
// cache, the reader and the generation are shared under lock_, while the hold and stop flags are
// atomics the worker checks. SetModel clears both containers and bumps the generation, so a
// picture still in flight for the old model is thrown away.
ThumbThreadCache::ThumbThreadCache(QWidget* parent, int id) : DRThumbnailCtrl(parent, id) {
  // The worker starts before any device is set and waits, because the queue is empty.
  worker_ = std::thread([this] { Work(); });
}

ThumbThreadCache::~ThumbThreadCache() {
  // Raising the hold first keeps the worker from starting another file before it sees stop_.
  hold_ = true;
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = true;
  }
  // A read that does not return is given up: the worker's file fails at
  // once and the worker ends after its decode.
  if (reader_) reader_->Abandon();
  // The notify wakes the worker at once; without it, the worker would still notice stop_ within
  // the 100 ms wait.
  wake_.notify_all();
  worker_.join();
}

void ThumbThreadCache::SetDevice(IStorageDev* device) {
  std::lock_guard<std::mutex> guard(lock_);
  // A null device leaves no reader, and every later decode then gives a null picture.
  reader_ = device ? std::make_unique<CInterruptibleDev>(device) : nullptr;
}

void ThumbThreadCache::SetModel(IDRThumbnailModel* model) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    cache_.clear();
    queue_.clear();
    // Any picture whose generation no longer matches is dropped in Work.
    ++generation_;
  }
  DRThumbnailCtrl::SetModel(model);
}

void ThumbThreadCache::SetHold(bool hold) {
  held_ = hold;
  // Lowering the hold wakes the worker at once rather than after up to 100 ms.
  if (!hold) wake_.notify_all();
}

void ThumbThreadCache::RequestThumbnail(int cell) {
  if (!Model() || cell < 0 || cell >= Model()->GetCount()) return;
  CFileNode* node = Model()->GetNode(cell);
  const IFileProperties* record = node ? node->GetRecord() : nullptr;
  if (!record) return;
  // Files over 15 MiB, folders and encrypted files are never queued; DrawThumbnail shows their
  // icon instead.
  if (record->GetSize() > kMaxFileSize || (record->GetAttributes() & (ATTR_DIRECTORY | ATTR_ENCRYPTED))) return;
  // While hold_ is set, a worker that wakes stops taking work until the queue edit is done.
  hold_ = true;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // A cell that is cached, even with a null picture from a failed read, or already queued is not
    // added again. A failed file is therefore not retried until the model changes.
    bool known = cache_.count(cell) != 0;
    for (const auto& entry : queue_) known = known || entry.first == cell;
    if (!known) {
      queue_.emplace_front(cell, node);
      // Newest first: once the queue passes 40 entries, the oldest request at the back is dropped.
      // The 41st cell asked for since the worker last took one pushes out the first.
      if (queue_.size() > static_cast<size_t>(kQueueLimit)) queue_.pop_back();
    }
  }
  hold_ = false;
  wake_.notify_all();
}

std::vector<int> ThumbThreadCache::QueuedCells() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<int> cells;
  for (const auto& entry : queue_) cells.push_back(entry.first);
  return cells;
}

bool ThumbThreadCache::IsCached(int cell, QSize* size) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = cache_.find(cell);
  if (found == cache_.end()) return false;
  if (size) *size = found->second.size();
  return true;
}

bool ThumbThreadCache::DrawThumbnail(QPainter& painter, int cell, const QRect& image, QRect* drawn) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = cache_.find(cell);
    if (found != cache_.end() && !found->second.isNull()) {
      const QImage& picture = found->second;
      // Centres the cached picture in the image area. A 100 x 93 picture in a 157 x 93 area starts
      // 28 pixels from the left.
      const QRect target(image.left() + (image.width() - picture.width()) / 2,
                         image.top() + (image.height() - picture.height()) / 2, picture.width(), picture.height());
      painter.drawImage(target.topLeft(), picture);
      *drawn = target;
      return true;
    }
  }
  const CFileNode* node = Model() ? Model()->GetNode(cell) : nullptr;
  const IFileProperties* record = node ? node->GetRecord() : nullptr;
  // With no picture, a 32 x 32 icon for the file's type is centred instead. The false return still
  // tells the caller that no thumbnail was drawn.
  if (record && (record->GetValidFields() & VALID_ATTRIBUTES)) {
    const QIcon icon = ShellFileIcon(QString::fromWCharArray(record->GetName()), record->IsDirectory());
    painter.drawPixmap(image.center().x() + 1 - 16, image.center().y() + 1 - 16, icon.pixmap(32, 32));
  }
  return false;
}

QImage ThumbThreadCache::LoadMiniature(IStorageDev* device, CFileNode* node) {
  CBreviaryImageLoadCallback callback;
  RecoveryJob job;
  job.callback = &callback;
  job.device = device;
  std::vector<uint8_t> bytes;
  // A missing device or a failed read gives a null image, which the worker still caches.
  if (!device || !ReadFileToMemory(job, node, &bytes)) return {};
  // fromRawData does not copy, so bytes must outlive the buffer and the reader, which it does
  // within this function.
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Applies the orientation stored in the image, so rotated photos show upright.
  reader.setAutoTransform(true);
  QImage picture = reader.read();
  if (picture.isNull()) return {};
  // The picture is fitted to the 157 x 93 image area. When it already has the fitted size, no
  // scaling is done.
  const QSize shown = ShownPictureSize(picture.size(), thumbgrid::kImageSize);
  if (shown == picture.size()) return picture.copy();
  return picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void ThumbThreadCache::Work() {
  std::unique_lock<std::mutex> guard(lock_);
  while (!stop_) {
    while (!stop_ && !hold_ && !held_ && !queue_.empty()) {
      const auto [cell, node] = queue_.front();
      queue_.pop_front();
      // The generation and the reader pointer are taken under the lock, before it is released for
      // the slow read.
      const uint64_t generation = generation_;
      IStorageDev* reader = reader_.get();
      // Read and decode without the lock: a paint never waits on the device.
      guard.unlock();
      QImage picture = LoadMiniature(reader, node);
      guard.lock();
      // continue returns to the loop test, which sees stop_ and ends the loop. A result from an
      // older model is simply not stored.
      if (stop_ || generation != generation_) continue;
      cache_[cell] = std::move(picture);
      // The widget must be updated on the GUI thread, so the notice is posted there rather than
      // called from the worker.
      QMetaObject::invokeMethod(this, [this, cell] { OnThumbReady(cell); }, Qt::QueuedConnection);
    }
    // The timed wait also rechecks the hold flags and stop_ at least every 100 ms, even without a
    // notify.
    wake_.wait_for(guard, std::chrono::milliseconds(100));
  }
}

void ThumbThreadCache::OnThumbReady(int cell) {
  // The model may have changed or shrunk between the post and its delivery, so the cell index is
  // checked again.
  if (Model() && cell < Model()->GetCount()) UpdateCell(cell);
}
