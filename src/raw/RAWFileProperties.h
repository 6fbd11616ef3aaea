// The record of a carved file, or of a folder of the "Raw Files" tree.
// A carved record's times are the capture time its file holds, where it
// holds one; its extents are counted in sectors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fs/FileProperties.h"
#include "fs/RawFileInfo.h"

class CRAWFileProperties : public IFileProperties {
public:
  // Characters of the name, without the terminator, as for every record.
  uint16_t GetNameLength() const override { return static_cast<uint16_t>(name_.size()); }
  const wchar_t* GetName() const override { return name_.c_str(); }
  uint64_t GetSize() const override { return size_; }
  uint16_t GetAttributes() const override { return attributes_; }
  uint64_t GetCreationTime() const override { return captureTime_; }
  uint64_t GetModificationTime() const override { return captureTime_; }
  uint64_t GetAccessTime() const override { return 0; }
  uint16_t GetState() const override { return state_; }
  uint8_t GetCheckState() const override { return checkState_; }
  void SetCheckState(uint8_t state) override { checkState_ = state; }
  IDataRunList* GetDataRunList() const override { return runs_.get(); }
  uint32_t GetValidFields() const override {
    return VALID_NAME | VALID_SIZE | VALID_ATTRIBUTES | VALID_STATE | VALID_EXTENTS | VALID_CARVED |
           (captureTime_ ? VALID_CREATION_TIME | VALID_MODIFICATION_TIME : 0);
  }
  uint8_t GetMark() const override { return mark_; }
  void SetMark(uint8_t mark) override { mark_ = mark; }

  // Names are short ("FILE001.JPG", a type's description, a name from the
  // file's metadata); longer ones are cut to what the 8-bit length
  // (terminator included) can hold.
  void SetName(const std::wstring& name) { name_ = name.substr(0, 254); }
  // The name carving gave ("FILE001.JPG") where the file's metadata gave
  // another; empty when the name is the carved one.
  const std::wstring& GetCarvedName() const { return carvedName_; }
  void SetCarvedName(const std::wstring& name) { carvedName_ = name.substr(0, 254); }
  // When the photo or clip was taken (FILETIME); 0 when unknown.
  uint64_t GetCaptureTime() const { return captureTime_; }
  void SetCaptureTime(uint64_t time) { captureTime_ = time; }
  void SetAttributes(uint16_t attributes) { attributes_ = attributes; }
  void SetState(uint16_t state) { state_ = state; }
  // Size and one run of ceil(size / 512) sectors from the start sector.
  void SetFromRawInfo(const CRawFileInfo& info);
  // Size and runs of sectors of a file carved in pieces.
  void SetPieces(uint64_t size, const DataRun& first, const DataRun& second);
  // Size and extents as they were (a reopened saved scan).
  void SetSize(uint64_t size) { size_ = size; }
  void SetDataRunList(std::unique_ptr<IDataRunList> runs) { runs_ = std::move(runs); }

private:
  std::wstring name_;
  std::wstring carvedName_;
  uint64_t captureTime_ = 0;
  uint64_t size_ = 0;
  uint16_t attributes_ = 0;
  uint8_t checkState_ = 0;
  uint8_t mark_ = 0;
  uint16_t state_ = 0;
  std::unique_ptr<IDataRunList> runs_;
};
