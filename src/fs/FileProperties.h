// The record of one found file or folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fs/DataRunList.h"

enum FileAttribute : uint16_t {
  ATTR_READONLY = 0x01,
  ATTR_HIDDEN = 0x02,
  ATTR_SYSTEM = 0x04,
  ATTR_VOLUME_LABEL = 0x08,
  ATTR_DIRECTORY = 0x10,
  ATTR_ARCHIVE = 0x20,
  ATTR_ENCRYPTED = 0x40,  // in this system: an encrypted NTFS file
  ATTR_REPARSE_POINT = 0x400,
  ATTR_COMPRESSED = 0x800,
};

enum FileState : uint16_t {
  STATE_DELETED = 0x01,
  STATE_LOST = 0x08,
  STATE_RAW_FOLDER = 0x10,
  STATE_RECONSTRUCTED = 0x20,
  // What a scan can say of a file beyond its folder entry; shown by the
  // front ends and kept in saved scans.
  STATE_NAME_RESTORED = 0x100,  // a lost part of the name was filled in from its neighbours
  STATE_REASSEMBLED = 0x200,    // extents put together from fragments, not read from a table
  STATE_DAMAGED = 0x400,        // known incomplete: unreadable sectors, cut at the end, failed content check
  STATE_SEARCH_BUDGET = 0x800,  // not reassembled: the search for its pieces reached its budget first
};

enum ValidField : uint32_t {
  VALID_NAME = 0x01,
  VALID_SIZE = 0x02,
  VALID_ATTRIBUTES = 0x04,
  VALID_CREATION_TIME = 0x08,
  VALID_MODIFICATION_TIME = 0x10,
  VALID_ACCESS_TIME = 0x20,
  VALID_STATE = 0x40,
  VALID_EXTENTS = 0x80,
  VALID_CARVED = 0x100,
};

enum CheckState : uint8_t { CHECK_NONE = 0, CHECK_PARTIAL = 1, CHECK_FULL = 2 };

class IFileProperties {
public:
  virtual ~IFileProperties() = default;
  virtual uint16_t GetNameLength() const = 0;
  virtual const wchar_t* GetName() const = 0;
  virtual uint64_t GetSize() const = 0;
  virtual uint16_t GetAttributes() const = 0;
  virtual uint64_t GetCreationTime() const = 0;      // FILETIME, 0 when unknown
  virtual uint64_t GetModificationTime() const = 0;  // FILETIME, 0 when unknown
  virtual uint64_t GetAccessTime() const = 0;        // FILETIME, 0 when unknown
  virtual uint16_t GetState() const = 0;
  virtual uint8_t GetCheckState() const = 0;
  virtual void SetCheckState(uint8_t state) = 0;
  virtual IDataRunList* GetDataRunList() const = 0;
  virtual uint32_t GetValidFields() const = 0;
  virtual uint8_t GetMark() const = 0;
  virtual void SetMark(uint8_t mark) = 0;

  bool IsDirectory() const { return (GetAttributes() & ATTR_DIRECTORY) != 0; }
};

// The packed fields that FAT and NTFS records share; the engine records
// derive from it and add their own fields.
class CCommonFileProperties : public IFileProperties {
public:
  uint16_t GetNameLength() const override { return static_cast<uint16_t>(name_.size()); }
  const wchar_t* GetName() const override { return name_.c_str(); }
  uint64_t GetSize() const override { return size_; }
  uint16_t GetAttributes() const override { return attributes_; }
  uint64_t GetCreationTime() const override { return creationTime_; }
  uint64_t GetModificationTime() const override { return modificationTime_; }
  uint64_t GetAccessTime() const override { return accessTime_; }
  uint16_t GetState() const override { return state_; }
  uint8_t GetCheckState() const override { return checkState_; }
  void SetCheckState(uint8_t state) override { checkState_ = state; }
  IDataRunList* GetDataRunList() const override { return runs_.get(); }
  uint32_t GetValidFields() const override { return 0xFF; }
  uint8_t GetMark() const override { return mark_; }
  void SetMark(uint8_t mark) override { mark_ = mark; }

  void SetName(std::wstring name) { name_ = std::move(name); }
  void SetSize(uint64_t size) { size_ = size; }
  void SetAttributes(uint16_t attributes) { attributes_ = attributes; }
  void SetCreationTime(uint64_t t) { creationTime_ = t; }
  void SetModificationTime(uint64_t t) { modificationTime_ = t; }
  void SetAccessTime(uint64_t t) { accessTime_ = t; }
  void SetState(uint16_t state) { state_ = state; }
  void SetDataRunList(std::unique_ptr<IDataRunList> runs) { runs_ = std::move(runs); }

protected:
  std::wstring name_;
  uint64_t size_ = 0;
  uint16_t attributes_ = 0;
  uint64_t creationTime_ = 0;
  uint64_t modificationTime_ = 0;
  uint64_t accessTime_ = 0;
  uint16_t state_ = 0;
  uint8_t checkState_ = 0;
  uint8_t mark_ = 0;
  std::unique_ptr<IDataRunList> runs_;
};

// The record of the tree's top node ("Root"); it has no extents.
class CMyFileProperties : public IFileProperties {
public:
  uint16_t GetNameLength() const override { return static_cast<uint16_t>(name_.size()); }
  const wchar_t* GetName() const override { return name_.c_str(); }
  uint64_t GetSize() const override { return size_; }
  uint16_t GetAttributes() const override { return attributes_; }
  uint64_t GetCreationTime() const override { return creationTime_; }
  uint64_t GetModificationTime() const override { return modificationTime_; }
  uint64_t GetAccessTime() const override { return accessTime_; }
  uint16_t GetState() const override { return state_; }
  uint8_t GetCheckState() const override { return checkState_; }
  void SetCheckState(uint8_t state) override { checkState_ = state; }
  IDataRunList* GetDataRunList() const override { return nullptr; }
  uint32_t GetValidFields() const override { return validFields_; }
  uint8_t GetMark() const override { return static_cast<uint8_t>(mark_); }
  void SetMark(uint8_t mark) override { mark_ = mark; }

  // Names longer than 259 characters are cut (the name is held inline).
  void SetName(const std::wstring& name) { name_ = name.substr(0, 259); }
  void SetSize(uint64_t size) { size_ = size; }
  void SetAttributes(uint16_t attributes) { attributes_ = attributes; }
  void SetState(uint16_t state) { state_ = state; }
  void SetTimes(uint64_t creation, uint64_t modification, uint64_t access) {
    creationTime_ = creation;
    modificationTime_ = modification;
    accessTime_ = access;
  }
  void SetValidFields(uint32_t mask) { validFields_ = mask; }

private:
  std::wstring name_;
  uint64_t size_ = 0;
  uint16_t attributes_ = 0;
  uint64_t creationTime_ = 0;
  uint64_t modificationTime_ = 0;
  uint64_t accessTime_ = 0;
  uint16_t state_ = 0;
  uint8_t checkState_ = 0;
  int32_t mark_ = 0;
  uint32_t validFields_ = 0xFF;
};
