#include "scan/WriteRecoveredFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <new>

#include "app/Log.h"
#include "app/WideText.h"
#include "fs/FileNode.h"
#include "fs/FileTime.h"
#include "scan/FileContents.h"
#include "scan/IFileRecoverCallback.h"
#include "scan/OutputSink.h"
#include "scan/RecoveryJob.h"
#include "scan/ScanEvidence.h"
#include "scan/TargetFolder.h"
#include "scan/UniqueNames.h"

namespace {

void Fail(FileOutcome* outcome, FileFailReason reason, int systemError = 0) {
  outcome->kind = FILE_FAILED;
  outcome->reason = reason;
  outcome->systemError = systemError;
}

// Steps before anything is written: the file system's location, the
// current-file report and the limits of compressed files.
int Prepare(RecoveryJob& job, CFileNode* node, FileOutcome* outcome) {
  job.unreadable.clear();
  job.sourceFailure = FAIL_NONE;
  IFileProperties* record = node->GetRecord();
  if (!record || !node->GetLocation(&job.baseSector, &job.sectorsPerUnit) || job.sectorsPerUnit <= 0 ||
      record->IsDirectory()) {
    Fail(outcome, FAIL_RECORD);
    return RECOVER_FAILED;
  }
  if (job.callback && job.callback->SetCurrentFile(record->GetName()) == -1) {
    Fail(outcome, FAIL_CANCELLED);
    return RECOVER_CANCELLED;
  }
  // Compression units are 16 clusters of at most 4 KiB; NTFS does not
  // compress on larger clusters.
  if ((record->GetAttributes() & ATTR_COMPRESSED) && job.sectorsPerUnit > 8) {
    Fail(outcome, FAIL_COMPRESSION);
    return RECOVER_FAILED;
  }
  // A file whose start another file has taken since the scan would be
  // saved with foreign bytes.
  if (job.evidence && !qm::FileHeadUnchanged(*job.evidence, node, job.device)) {
    Fail(outcome, FAIL_CHANGED);
    return RECOVER_FAILED;
  }
  return RECOVER_DONE;
}

timespec ToTimespec(const IFileProperties* record, uint32_t validBit, uint64_t fileTime) {
  timespec t{0, UTIME_OMIT};
  // 0 means unknown even where the field is marked valid.
  if (!(record->GetValidFields() & validBit) || fileTime == 0) return t;
  uint32_t nanoseconds = 0;
  t.tv_sec = static_cast<time_t>(UnixFromFileTime(fileTime, &nanoseconds));
  t.tv_nsec = static_cast<long>(nanoseconds);
  return t;
}

// Read-only becomes a mode without write bits; hidden and system have no
// counterpart. The creation time cannot be set on Linux.
void ApplyModeAndTimes(const IFileProperties* record, int fd) {
  if (record->GetAttributes() & ATTR_READONLY) {
    struct stat st;
    if (fstat(fd, &st) == 0 && fchmod(fd, st.st_mode & 07555) != 0) LogA(LOG_INFO, "fchmod GetLastError %d", errno);
  }
  timespec times[2] = {ToTimespec(record, VALID_ACCESS_TIME, record->GetAccessTime()),
                       ToTimespec(record, VALID_MODIFICATION_TIME, record->GetModificationTime())};
  if (futimens(fd, times) != 0) LogA(LOG_INFO, "futimens GetLastError %d", errno);
}

// Writes the contents into the temporary file and closes it. On failure
// the bytes it took are not counted as written.
int WriteTemporary(RecoveryJob& job, CFileNode* node, TemporaryFile& temp, FileOutcome* outcome) {
  OutputSink sink;
  sink.Adopt(temp.fd);
  temp.fd = -1;
  const uint64_t before = job.bytesWritten;
  // Encrypted files keep their raw encrypted bytes: Linux has no import of
  // raw encrypted files, so nothing is written beyond the size either.
  int result;
  try {
    result = CopyFileContents(job, node, sink);
  } catch (const std::bad_alloc&) {
    job.bytesWritten = before;
    Fail(outcome, FAIL_OUT_OF_MEMORY);
    return RECOVER_FAILED;
  }
  if (result == RECOVER_DONE) {
    // What stands in the file is what is reported: never more than its
    // size, and what is missing at the end is counted.
    const uint64_t size = node->GetRecord()->GetSize();
    const uint64_t written = job.bytesWritten - before;
    struct stat st {};
    const bool known = fstat(sink.Fd(), &st) == 0;
    if (!known || static_cast<uint64_t>(st.st_size) != written) {
      job.bytesWritten = before;
      Fail(outcome, FAIL_WRITE, known ? 0 : errno);
      return RECOVER_FAILED;
    }
    if (written > size) {
      job.bytesWritten = before;
      Fail(outcome, FAIL_LONGER);
      return RECOVER_FAILED;
    }
    outcome->missingBytes = size - written;
    ApplyModeAndTimes(node->GetRecord(), sink.Fd());
    if (!sink.Finish()) result = RECOVER_FAILED;
  }
  if (result == RECOVER_DONE) return result;
  job.bytesWritten = before;
  if (result == RECOVER_CANCELLED) {
    Fail(outcome, FAIL_CANCELLED);
  } else if (job.sourceFailure != FAIL_NONE) {
    Fail(outcome, job.sourceFailure);
  } else {
    Fail(outcome, ReasonOfWriteError(sink.Error()), sink.Error());
  }
  return result;
}

// The file stands whole under path: complete, or damaged when parts of it
// could not be read.
int Finish(RecoveryJob& job, const std::string& path, FileOutcome* outcome) {
  outcome->path = path;
  outcome->unreadable = std::move(job.unreadable);
  job.unreadable.clear();
  outcome->unreadableBytes = 0;
  for (const FilePart& part : outcome->unreadable) outcome->unreadableBytes += part.length;
  outcome->kind = outcome->unreadable.empty() && outcome->missingBytes == 0 ? FILE_COMPLETE : FILE_DAMAGED;
  if (outcome->kind == FILE_DAMAGED) {
    LogA(LOG_WARNING, "recovered with %llu unreadable and %llu missing bytes: %s",
         static_cast<unsigned long long>(outcome->unreadableBytes),
         static_cast<unsigned long long>(outcome->missingBytes), path.c_str());
  }
  ++job.filesWritten;
  if (job.callback && job.callback->FileDone(1) == -1) return RECOVER_CANCELLED;
  return RECOVER_DONE;
}

int CreateFailure(FileOutcome* outcome, int error) {
  Fail(outcome, error == ENOSPC || error == EDQUOT || error == EROFS ? ReasonOfWriteError(error) : FAIL_CREATE,
       error);
  LogA(LOG_DEBUG, "Error code:%d", error);
  return RECOVER_FAILED;
}

}  // namespace

int WriteRecoveredFile(RecoveryJob& job, CFileNode* node, const TargetFolder* folder, const TargetFolder& target,
                       const std::string& name, FileOutcome* outcome) {
  *outcome = FileOutcome{};
  outcome->node = node;
  if (const IFileProperties* record = node ? node->GetRecord() : nullptr) outcome->name = WideToUtf8(record->GetName());
  const TargetFolder* where = folder && folder->IsOpen() ? folder : &target;
  outcome->path = JoinPath(where->Path(), name);
  if (int r = Prepare(job, node, outcome)) return r;
  TemporaryFile temp;
  bool created = CreateTemporaryFile(*where, &temp);
  if (!created && errno == ENOENT && where != &target) {
    // Its folder is gone: the file goes into the target folder itself.
    where = &target;
    outcome->path = JoinPath(where->Path(), name);
    created = CreateTemporaryFile(*where, &temp);
  }
  if (!created) return CreateFailure(outcome, errno);
  const uint64_t before = job.bytesWritten;
  const int result = WriteTemporary(job, node, temp, outcome);
  if (result != RECOVER_DONE) {
    unlinkat(where->Fd(), temp.name.c_str(), 0);
    return result;
  }
  std::string path;
  if (!RenameToUniqueName(*where, temp.name, name, &path)) {
    const int error = errno;
    unlinkat(where->Fd(), temp.name.c_str(), 0);
    job.bytesWritten = before;
    if (error == EEXIST) {
      Fail(outcome, FAIL_NO_FREE_NAME);
      return RECOVER_FAILED;
    }
    return CreateFailure(outcome, error);
  }
  return Finish(job, path, outcome);
}

int WriteRecoveredFile(RecoveryJob& job, CFileNode* node, const std::string& path, FileOutcome* outcome) {
  *outcome = FileOutcome{};
  outcome->node = node;
  if (const IFileProperties* record = node ? node->GetRecord() : nullptr) outcome->name = WideToUtf8(record->GetName());
  outcome->path = path;
  const std::filesystem::path whole(path);
  const std::string name = whole.filename().string();
  TargetFolder folder;
  if (name.empty() || !folder.Open(whole.has_parent_path() ? whole.parent_path().string() : ".")) {
    return CreateFailure(outcome, name.empty() ? EISDIR : errno);
  }
  if (int r = Prepare(job, node, outcome)) return r;
  TemporaryFile temp;
  if (!CreateTemporaryFile(folder, &temp)) return CreateFailure(outcome, errno);
  const uint64_t before = job.bytesWritten;
  const int result = WriteTemporary(job, node, temp, outcome);
  if (result != RECOVER_DONE) {
    unlinkat(folder.Fd(), temp.name.c_str(), 0);
    return result;
  }
  // The user chose this name and agreed to replace what stands there.
  if (renameat(folder.Fd(), temp.name.c_str(), folder.Fd(), name.c_str()) != 0) {
    const int error = errno;
    unlinkat(folder.Fd(), temp.name.c_str(), 0);
    job.bytesWritten = before;
    return CreateFailure(outcome, error);
  }
  return Finish(job, path, outcome);
}
