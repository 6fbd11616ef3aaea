// Evidence from the $LogFile: restart pages ("RSTR"), which place the
// $LogFile and so the volume when a "$LogFile" record says where it
// starts, and record pages ("RCRD"), counted inside a volume's $LogFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fs/ntfs/NtfsEvidence.h"

class NtfsCandidateSet;

constexpr uint64_t kLogPageSectors = 8;

// A restart page: "RSTR", more than 151 bytes, the client name "NTFS" at
// 144 and a matching update sequence.
bool IsRestartPage(const uint8_t* data, size_t available);
// A record page: "RCRD", update sequence at 40 with 9 entries, each of its
// 8 sectors ending with the update-sequence number.
bool IsRecordPage(const uint8_t* data, size_t available);

class LogFileEvidence {
public:
  explicit LogFileEvidence(NtfsCandidateSet* candidates) : candidates_(candidates) {}

  void OnRestartPage(uint64_t sector);
  // A "$LogFile" record: kept, and matched with the restart pages so far.
  void OnLogFileRecord(SystemFileEvidence record);
  // Keeps the 8 sectors of a record page.
  void KeepRecordPage(uint64_t sector);

  const std::vector<SystemFileEvidence>& LogFileRecords() const { return records_; }
  const std::vector<uint64_t>& RecordPageSectors() const { return recordPageSectors_; }
  const std::vector<uint64_t>& RestartPages() const { return restartPages_; }

  // Kept record-page sectors inside the file described by runs.
  uint64_t CountRecordPageSectors(const std::vector<DataRun>& runs, uint64_t volumeStart,
                                  uint32_t sectorsPerCluster) const;

private:
  // The readings of one page for one "$LogFile" record.
  void ReadPage(uint64_t page, const SystemFileEvidence& record, bool pairedWithPrevious);
  void ReadPair(uint64_t firstPage, const SystemFileEvidence& record);

  NtfsCandidateSet* candidates_;
  std::vector<SystemFileEvidence> records_;
  std::vector<uint64_t> restartPages_;
  std::vector<uint64_t> recordPageSectors_;
};
