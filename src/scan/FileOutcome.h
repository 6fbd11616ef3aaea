// How one file of a recovery run ended: complete, damaged (saved, with the
// parts the device would not give written as zeros) or failed (nothing
// under its name, for the reason given).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CFileNode;

enum FileOutcomeKind { FILE_COMPLETE = 0, FILE_DAMAGED = 1, FILE_FAILED = 2 };

// Why a file failed; each has its text in the string table.
enum FileFailReason {
  FAIL_NONE = 0,
  FAIL_NO_SPACE = 3000,           // "no space left on the target"
  FAIL_TARGET_READ_ONLY = 3001,   // "the target is read-only"
  FAIL_WRITE = 3002,              // "the target could not be written"
  FAIL_CREATE = 3003,             // "the file could not be created on the target"
  FAIL_NO_FREE_NAME = 3004,       // "no free name for it in its folder"
  FAIL_CANCELLED = 3005,          // "cancelled"
  FAIL_RECORD = 3006,             // "its entry on the disk could not be read"
  FAIL_COMPRESSION = 3007,        // "compressed on clusters above 4 KiB"
  FAIL_NO_EXTENTS = 3008,         // "where its data lies is not known"
  FAIL_TOO_LARGE = 3009,          // "too large for the target's file system"
  FAIL_OUT_OF_MEMORY = 3010,      // "out of memory"
  FAIL_CHANGED = 3850,            // "changed since the scan" (its start differs from the saved scan's)
  FAIL_OVERWRITTEN = 3800,        // "overwritten by another file"
  FAIL_LONGER = 3801,             // "more bytes came out than its size"
};

// A part of a file, in bytes from its start.
struct FilePart {
  uint64_t offset = 0;
  uint64_t length = 0;
  bool operator==(const FilePart&) const = default;
};

struct FileOutcome {
  const CFileNode* node = nullptr;  // the file in the tree (not owned)
  FileOutcomeKind kind = FILE_COMPLETE;
  std::string name;                   // its name as the disk gives it (UTF-8), which path may not hold
  std::string path;                   // where it was saved, or where it was to go
  uint64_t unreadableBytes = 0;       // written as zeros (damaged files)
  std::vector<FilePart> unreadable;   // those bytes, in ascending order
  uint64_t missingBytes = 0;          // of its size, found nowhere: the copy is that much shorter
  uint64_t overwrittenBytes = 0;      // taken from sectors another file holds
  std::vector<FilePart> overwritten;  // those bytes, in ascending order
  std::string sharedWith;             // another saved file on the same sectors, or 
  FileFailReason reason = FAIL_NONE;  // why it failed
  int systemError = 0;                // errno behind the reason, or 0
};

// Adds [offset, offset + length) to parts (ascending), joining it to the
// last part when they touch.
void AddFilePart(std::vector<FilePart>& parts, uint64_t offset, uint64_t length);
// The reason for errno of a failed write or create.
FileFailReason ReasonOfWriteError(int error);
// "no space left on the target", with the system's words after a colon
// when they add something.
std::string FailureText(const FileOutcome& outcome);
