// One copy of a File Allocation Table, loaded whole from the device, with
// the tests that decide whether it can be trusted.
#pragma once

#include <cstdint>
#include <memory>

#include "storage/ByteSpan.h"

class IStorageDev;

// GetNextCluster results from this value up end a chain.
constexpr uint32_t kFatChainEnd = 0x0FFFFFF8;
// The end mark of FAT12 and FAT16 chains (0xFFF, 0xFFFF) as tables report it.
constexpr uint32_t kFatLastCluster = 0xFFFFFFFF;

// True when the sector begins like the first sector of a FAT of any type.
bool IsFatTableStart(ByteSpan sector);

class IFATTable {
public:
  virtual ~IFATTable() = default;
  // The entry of the cluster; 0 for clusters the table does not hold.
  virtual uint32_t GetNextCluster(uint32_t cluster) const = 0;
};

class CFATTable : public IFATTable {
public:
  ~CFATTable() override = default;
  CFATTable(const CFATTable&) = delete;
  CFATTable& operator=(const CFATTable&) = delete;

  // Reads the whole copy when its length suits the table's type; false when
  // it does not or the read fails.
  bool Load();
  virtual bool IsValid() const = 0;

  bool IsLoaded() const { return buffer_ != nullptr; }
  uint64_t GetStartSector() const { return start_; }
  uint32_t GetLengthSectors() const { return length_; }
  uint32_t GetEntryCount() const { return entryCount_; }

protected:
  CFATTable(IStorageDev* device, uint64_t startSector, uint32_t lengthSectors, uint32_t minLength,
            uint32_t maxLength, uint32_t entryCount);

  ByteSpan Bytes() const { return ByteSpan(buffer_.get(), size_t{length_} * 512); }
  // The raw entry i (no mapping of end marks); 0 outside the copy.
  virtual uint32_t RawEntry(uint32_t i) const = 0;
  // Structure and cross-link tests shared by FAT16 and FAT32; an entry at or
  // above badValue ends a chain and is never a cluster number.
  bool ChainsAreSound(uint32_t badValue) const;

private:
  IStorageDev* device_;
  uint64_t start_;
  uint32_t length_;
  uint32_t minLength_;
  uint32_t maxLength_;
  uint32_t entryCount_;
  std::unique_ptr<uint8_t[]> buffer_;
};

class CFAT12Table : public CFATTable {
public:
  CFAT12Table(IStorageDev* device, uint64_t startSector, uint32_t lengthSectors);
  uint32_t GetNextCluster(uint32_t cluster) const override;
  bool IsValid() const override;

protected:
  uint32_t RawEntry(uint32_t i) const override;
};

class CFAT16Table : public CFATTable {
public:
  CFAT16Table(IStorageDev* device, uint64_t startSector, uint32_t lengthSectors);
  uint32_t GetNextCluster(uint32_t cluster) const override;
  bool IsValid() const override;

protected:
  uint32_t RawEntry(uint32_t i) const override;
};

class CFAT32Table : public CFATTable {
public:
  CFAT32Table(IStorageDev* device, uint64_t startSector, uint32_t lengthSectors);
  uint32_t GetNextCluster(uint32_t cluster) const override;
  bool IsValid() const override;

protected:
  uint32_t RawEntry(uint32_t i) const override;
};
