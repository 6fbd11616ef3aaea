/*
 * Validates a FILE record once and applies its update sequence in place, on borrowed or owned
 * bytes, then undoes it on destruction so a borrowed buffer is returned as it was given. Extension
 * records stay placeholders until FindAttribute reaches them. Load then reads each one at most
 * once and remembers the outcome.
 */
#include "fs/ntfs/FileRecordView.h"

#include "fs/ntfs/UpdateSequence.h"
#include "storage/IStorageDev.h"

FileRecordView::FileRecordView(uint8_t* record, size_t length, uint64_t sector, IStorageDev* device,
                               const std::vector<uint64_t>& extensionSectors)
    : record_(record), length_(length), sector_(sector), device_(device) {
  Init(extensionSectors);
}

FileRecordView::FileRecordView(std::vector<uint8_t> record, uint64_t sector, IStorageDev* device,
                               const std::vector<uint64_t>& extensionSectors)
    : owned_(std::move(record)), record_(owned_.data()), length_(owned_.size()), sector_(sector), device_(device) {
  Init(extensionSectors);
}

void FileRecordView::Init(const std::vector<uint64_t>& extensionSectors) {
  // A null or failing record leaves the view invalid, and the extension sectors are then ignored.
  valid_ = record_ != nullptr && IsFileRecord(record_, length_);
  if (!valid_) return;
  // fixed_ records whether the fixups took effect, so the destructor undoes them only in that
  // case.
  fixed_ = ApplyFixups(record_, length_);
  AddExtensionSectors(extensionSectors);
}

void FileRecordView::AddExtensionSectors(const std::vector<uint64_t>& sectors) {
  if (!valid_) return;
  for (uint64_t s : sectors) {
    auto e = std::make_unique<Extension>();
    e->sector = s;
    extensions_.push_back(std::move(e));
  }
}

FileRecordView::~FileRecordView() {
  if (fixed_) UndoFixups(record_, length_);
}

bool FileRecordView::Load(Extension* e) {
  if (e->loaded) return e->valid;
  // loaded is set before the read, so a failed read or test is not retried and valid stays false.
  e->loaded = true;
  if (!device_ || !device_->ReadSectors(e->bytes.data(), e->sector, kFileRecordSectors)) return false;
  if (!IsFileRecord(e->bytes.data(), e->bytes.size())) return false;
  ApplyFixups(e->bytes.data(), e->bytes.size());
  e->valid = true;
  return true;
}

bool FileRecordView::FindAttribute(uint32_t type, int index, Found* out) {
  if (!valid_ || index < 0) return false;
  auto search = [&](ByteSpan record, uint64_t sector) {
    AttributeWalker walker(record);
    AttributeRef a;
    while (walker.Next(&a)) {
      if (a.bytes.Le32At(0) != type) continue;
      // The index runs across records. With index 2, one match in the base record and two in the
      // first extension, the result is the second match in that extension.
      if (index-- == 0) {
        *out = Found{a.bytes, a.offset, sector};
        return true;
      }
    }
    return false;
  };
  if (search(Record(), sector_)) return true;
  for (auto& e : extensions_) {
    if (Load(e.get()) && search(ByteSpan(e->bytes.data(), e->bytes.size()), e->sector)) return true;
  }
  return false;
}
