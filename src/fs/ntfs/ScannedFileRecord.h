// What the sweep reads from a FILE record it meets: the facts the stream
// tracker, the folder and file evidence, and the system-file keepers use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/DataRunList.h"

class FileRecordView;

struct ScannedFileRecord {
  bool extension = false;
  bool directory = false;
  uint64_t lsn = 0;
  uint64_t headerNumber = ~0ull;  // from the newer header layout
  int systemNumber = -1;          // GetSystemFileNumber
  std::u16string firstName;       // of the first $FILE_NAME
  // The first unnamed $DATA that starts at VCN 0: resident or its runs.
  bool hasData = false;
  bool dataResident = false;
  uint64_t dataSize = 0;
  std::vector<DataRun> dataRuns;
  bool dataRunsAccepted = false;
  // $INDEX_ALLOCATION with an accepted run list.
  bool hasIndexAllocation = false;
  std::vector<DataRun> indexRuns;
  uint64_t indexInitializedSize = 0;
  // The folder's own number as the entries of its $INDEX_ROOT name it.
  uint64_t indexRootOwner = ~0ull;
};

// Reads the facts of a valid view (no extension records are read).
ScannedFileRecord ReadScannedFileRecord(FileRecordView& view);
