// The signature engine: looks at the first bytes of every sector of the
// sweep, asks the analysers registered for them whether a file starts
// there, and records each hit with its size in the carved-file set.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "fs/FileSystemTypes.h"
#include "fs/IFileSystemSearchController.h"
#include "raw/AnalyserFamilies.h"
#include "raw/RawFileAnalyser.h"

class CRawFileSet;
struct CRawFileInfo;

// Cuts a carved file's size at the end of a device of deviceSectors
// sectors and at the largest carved size of the scan options, and marks
// it cut when that changed it.
void CapCarvedSize(CRawFileInfo* record, uint64_t deviceSectors);

class CRAWSearchController : public IFileSystemSearchController {
public:
  CRAWSearchController();
  ~CRAWSearchController() override;

  // Normally the scan's read-ahead ring, whose current block is read in
  // place; any other device has its blocks read into the engine's buffer.
  void SetDevice(IStorageDev* device) override { device_ = device; }
  void SetBlockSectors(int) override {}
  // Creates the analysers of the scan options' types and sorts their
  // signatures.
  void BeginSearch() override;
  // The same with a given set of analysers (tools and tests).
  void BeginSearchWith(AnalyserList analysers);
  void EndSearch() override {}
  int SearchBlock(uint64_t firstSector, uint64_t sectorCount, ScanStatistics* statistics) override;
  void CollectPartitions(std::vector<CSearchedPartitionInfo*>&) override {}
  void SetRawFileSet(IIterator<CRawFileInfo*>* carvedFiles) override;
  int GetEngineKind() const override { return ENGINE_RAW; }
  CFileNode* BuildDirectoryTree(CSearchedPartitionInfo*, IStorageDev*, int, const std::vector<int>*,
                                const std::vector<int>*, IDIRBuildCallback*) override {
    return nullptr;
  }
  bool SupportsFileSystem(int) const override { return false; }

  IStorageDev* GetDevice() const { return device_; }
  const AnalyserList& Analysers() const { return analysers_; }
  // Entries matched at the start of a sector, sorted by Key(), equal keys
  // in registration order.
  const std::vector<SignatureEntry>& Signatures() const { return signatures_; }

private:
  void SearchSectors(const uint8_t* data, uint64_t firstSector, uint64_t count, ScanStatistics* statistics);
  void Record(std::unique_ptr<CRawFileInfo> record, ScanStatistics* statistics);

  IStorageDev* device_ = nullptr;
  CRawFileSet* set_ = nullptr;
  // The engine owns its analysers: carved records point at them, and a
  // second engine must not pull them from under the first.
  AnalyserList analysers_;
  std::vector<SignatureEntry> signatures_;
  // Signatures that stand further into the sector (tar's "ustar" at 257,
  // the first sync byte of a 192-byte transport packet at 4) are matched
  // there, keyed like the others by the two bytes at their offset.
  struct OffsetGroup {
    uint32_t offset = 0;
    std::array<uint64_t, 1024> keyBits{};
    std::vector<SignatureEntry> entries;  // sorted by Key()
  };
  std::vector<OffsetGroup> offsetGroups_;
  // One bit per 16-bit key present in signatures_: most sectors are
  // rejected without a search.
  std::array<uint64_t, 1024> keyBits_{};
  std::vector<uint8_t> blockBuffer_;
  std::unique_ptr<CRawFileInfo> spare_;
};
