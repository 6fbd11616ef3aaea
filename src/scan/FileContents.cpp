/*
 * Chooses how a file's data reaches the sink. Data kept in the record is written directly, and
 * this path reports its own progress and cancellation. A file with the compressed attribute goes
 * through the compressed extent copy, and any other file is copied extent by extent.
 */
#include "scan/FileContents.h"

#include <vector>

#include "fs/FileNode.h"
#include "fs/ntfs/ResidentData.h"
#include "scan/CopyExtents.h"
#include "scan/IFileRecoverCallback.h"
#include "scan/OutputSink.h"
#include "scan/RecoveryJob.h"

int CopyFileContents(RecoveryJob& job, CFileNode* node, OutputSink& sink) {
  IFileProperties* record = node->GetRecord();
  const uint64_t size = record->GetSize();
  IDataRunList* runs = record->GetDataRunList();
  // A file without extents counts as complete only when its size is 0; otherwise the source is
  // named as the failure.
  if (!runs) {
    if (size == 0) return RECOVER_DONE;
    job.sourceFailure = FAIL_NO_EXTENTS;
    return RECOVER_FAILED;
  }
  if (runs->IsResident()) {
    std::vector<uint8_t> data;
    // Resident data longer than kMaxResidentBytes is treated as a bad record and is not written.
    if (!ReadResidentContents(node, job.device, &data) || data.size() > kMaxResidentBytes) {
      job.sourceFailure = FAIL_RECORD;
      return RECOVER_FAILED;
    }
    if (!sink.Write(data.data(), data.size())) return RECOVER_FAILED;
    job.bytesWritten += data.size();
    // Bytes are counted before the cancel check, so a file cancelled here still shows its bytes as
    // written.
    if (job.callback && job.callback->BytesWritten(data.size()) == -1) return RECOVER_CANCELLED;
    return RECOVER_DONE;
  }
  if (record->GetAttributes() & ATTR_COMPRESSED) return CopyCompressedExtents(*runs, job, sink, size);
  return CopyExtents(*runs, job, sink, size);
}
