#include "scan/WriteRecoveredFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/Log.h"
#include "fs/FileNode.h"
#include "fs/FileTime.h"
#include "scan/FileContents.h"
#include "scan/FileRecoverCallback.h"
#include "scan/OutputSink.h"
#include "scan/RecoveryJob.h"

namespace {

// Steps before anything is written: the file system's location, the
// current-file report and the limits of compressed files.
int Prepare(RecoveryJob& job, CFileNode* node) {
  IFileProperties* record = node->GetRecord();
  if (!record || !node->GetLocation(&job.baseSector, &job.sectorsPerUnit) || job.sectorsPerUnit <= 0) {
    return RECOVER_FAILED;
  }
  if (record->IsDirectory()) return RECOVER_FAILED;
  if (job.callback && job.callback->SetCurrentFile(record->GetName()) == -1) return RECOVER_CANCELLED;
  // Compression units are 16 clusters of at most 4 KiB; NTFS does not
  // compress on larger clusters.
  if ((record->GetAttributes() & ATTR_COMPRESSED) && job.sectorsPerUnit > 8) return RECOVER_FAILED;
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

int WriteInto(RecoveryJob& job, CFileNode* node, OutputSink& sink) {
  // Encrypted files keep their raw encrypted bytes: Linux has no import of
  // raw encrypted files, so nothing is written beyond the size either.
  int result = CopyFileContents(job, node, sink);
  if (result != RECOVER_DONE) return result;
  ApplyModeAndTimes(node->GetRecord(), sink.Fd());
  ++job.filesWritten;
  if (job.callback && job.callback->FileDone(1) == -1) return RECOVER_CANCELLED;
  return RECOVER_DONE;
}

}  // namespace

int WriteRecoveredFile(RecoveryJob& job, CFileNode* node, CreatedFile& file) {
  OutputSink sink;
  sink.Adopt(file.fd);
  file.fd = -1;
  if (int r = Prepare(job, node)) return r;
  return WriteInto(job, node, sink);
}

int WriteRecoveredFile(RecoveryJob& job, CFileNode* node, const std::string& path) {
  if (int r = Prepare(job, node)) return r;
  OutputSink sink;
  if (!sink.Open(path, SINK_CREATE_OR_TRUNCATE)) {
    unlink(path.c_str());
    if (!sink.Open(path, SINK_CREATE_OR_TRUNCATE)) return RECOVER_FAILED;
  }
  return WriteInto(job, node, sink);
}
