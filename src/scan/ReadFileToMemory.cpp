/*
 * Reads one file node into a byte vector by copying its extents into a memory sink sized to the
 * file. The job's location fields are filled and its unreadable list cleared first, so afterwards
 * the job describes this file.
 */
#include "scan/ReadFileToMemory.h"

#include "fs/FileNode.h"
#include "scan/FileContents.h"
#include "scan/OutputSink.h"
#include "scan/RecoveryJob.h"

bool ReadFileToMemory(RecoveryJob& job, CFileNode* node, std::vector<uint8_t>* out) {
  IFileProperties* record = node->GetRecord();
  if (!record || record->IsDirectory() || !record->GetDataRunList()) return false;
  if (!node->GetLocation(&job.baseSector, &job.sectorsPerUnit) || job.sectorsPerUnit <= 0) return false;
  if ((record->GetAttributes() & ATTR_COMPRESSED) && job.sectorsPerUnit > 8) return false;
  const uint64_t size = record->GetSize();
  job.unreadable.clear();
  OutputSink sink;
  if (!sink.OpenMemory(size)) return false;
  if (CopyFileContents(job, node, sink) != 0) return false;
  std::vector<uint8_t> buffer = sink.TakeBuffer();
  // Extents that end before the size leave the rest as zeros.
  buffer.resize(static_cast<size_t>(size));
  *out = std::move(buffer);
  return true;
}
