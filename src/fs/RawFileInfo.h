// Carved files: one record per start sector, in one ordered set that the
// signature engine fills and the file-system engines consult.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

class IRawFileAnalyser;

struct CRawFileInfo {
  uint64_t startSector = 0;
  uint64_t size = 0;            // bytes; 0 until known
  int32_t fileType = 0;         // decided by the analyser
  int32_t analyserType = 0xFFFF;
  // The carved bytes hold something the file's own coding never writes
  // (another file's bytes between two of its pieces, perhaps).
  bool codedDataBroken = false;
  IRawFileAnalyser* analyser = nullptr;  // not owned
  bool cut = false;  // the size found was cut to what the device and the limits allow
};

template <typename T>
class IIterator {
public:
  virtual ~IIterator() = default;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool AtEnd() const = 0;
  virtual T Current() const = 0;
};

// Owns its records, keyed by start sector.
class CRawFileSet {
public:
  using Map = std::map<uint64_t, std::unique_ptr<CRawFileInfo>>;

  // Inserts the record unless one already starts at its sector; returns
  // whether it was inserted (ownership is taken either way).
  bool Insert(std::unique_ptr<CRawFileInfo> record);
  const CRawFileInfo* Find(uint64_t startSector) const;
  size_t Size() const { return records_.size(); }
  const Map& Records() const { return records_; }
  Map& MutableRecords() { return records_; }

private:
  Map records_;
};

class SetIterator : public IIterator<CRawFileInfo*> {
public:
  explicit SetIterator(CRawFileSet* set) : set_(set), it_(set->MutableRecords().begin()) {}
  void First() override { it_ = set_->MutableRecords().begin(); }
  void Next() override {
    if (it_ != set_->MutableRecords().end()) ++it_;
  }
  bool AtEnd() const override { return it_ == set_->MutableRecords().end(); }
  CRawFileInfo* Current() const override { return AtEnd() ? nullptr : it_->second.get(); }
  CRawFileSet* Set() const { return set_; }

private:
  CRawFileSet* set_;
  CRawFileSet::Map::iterator it_;
};
