// The context of one recovery run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scan/FileOutcome.h"

class IFileRecoverCallback;
class IStorageDev;
namespace qm {
class PieceReader;
struct ScanEvidence;
}

// Results of the writing operations.
enum RecoverResult { RECOVER_DONE = 0, RECOVER_FAILED = 1, RECOVER_CANCELLED = 2 };

struct RecoveryJob {
  IFileRecoverCallback* callback = nullptr;  // may be null
  IStorageDev* device = nullptr;             // the scanned device, only read
  // A saved scan's evidence: each file's start is checked against it
  // before the file is written (null for a fresh scan).
  const qm::ScanEvidence* evidence = nullptr;
  // Location of the file system of the file being written (GetLocation).
  uint64_t baseSector = 0;
  int sectorsPerUnit = 0;
  int status = RECOVER_DONE;  // RECOVER_CANCELLED after a cancelled walk
  // Carved photos and clips with a capture time go into "YYYY/YYYY-MM-DD"
  // folders of the file system's folder instead of their type's folder.
  bool sortCarvedByDate = false;

  // The file being copied: the parts the device would not give (written
  // as zeros), and why its source failed when it did.
  std::vector<FilePart> unreadable;
  FileFailReason sourceFailure = FAIL_NONE;

  // How the bytes travel: the thread that reads ahead (started when a file
  // first needs it), and whether an image may still be copied to the
  // target inside the kernel (false once the two file systems refused).
  std::shared_ptr<qm::PieceReader> pieceReader;
  bool copyInKernel = true;
  // The device's size, asked once per run (a disk answers it with several
  // system calls); 0 until then.
  uint64_t deviceSectors = 0;

  // What a walk did, for the front ends' summaries. Every file the walk
  // began has an outcome; the files saved (complete or damaged) are the
  // files under their names in the target.
  std::string createdFolder;  // the folder RecoverCheckedTree made
  uint64_t filesWritten = 0;  // complete and damaged files saved
  uint64_t bytesWritten = 0;  // bytes of the files saved
  std::vector<FileOutcome> outcomes;

  size_t Count(FileOutcomeKind kind) const {
    size_t n = 0;
    for (const FileOutcome& o : outcomes) n += o.kind == kind ? 1 : 0;
    return n;
  }
};
