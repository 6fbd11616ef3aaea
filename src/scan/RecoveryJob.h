// The context of one recovery run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IFileRecoverCallback;
class IStorageDev;

// Results of the writing operations.
enum RecoverResult { RECOVER_DONE = 0, RECOVER_FAILED = 1, RECOVER_CANCELLED = 2 };

struct RecoveryJob {
  IFileRecoverCallback* callback = nullptr;  // may be null
  IStorageDev* device = nullptr;             // the scanned device, only read
  // Location of the file system of the file being written (GetLocation).
  uint64_t baseSector = 0;
  int sectorsPerUnit = 0;
  int status = RECOVER_DONE;  // RECOVER_CANCELLED after a cancelled walk

  // What a walk did, for the front ends' summaries.
  std::string createdFolder;             // the folder RecoverCheckedTree made
  uint64_t filesWritten = 0;
  uint64_t bytesWritten = 0;
  std::vector<std::string> failedFiles;  // target paths (or names) of files that failed
};
