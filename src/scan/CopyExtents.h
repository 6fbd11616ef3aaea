// Copying a file's contents from the device, extent by extent.
#pragma once

#include <cstdint>

class IDataRunList;
class OutputSink;
struct RecoveryJob;

// Allocation units per NTFS compression unit.
constexpr uint64_t kCompressionUnitClusters = 16;

// Copies size bytes of the runs into the sink, reading at most 128 sectors
// per device call; unreadable sectors and sparse runs give zeros. When the
// runs end first the copy is shorter, without an error. Returns 0 done,
// 1 failed (a write failed), 2 cancelled.
int CopyExtents(const IDataRunList& runs, RecoveryJob& job, OutputSink& sink, uint64_t size);

// The same for an NTFS-compressed file (units of at most 4 KiB): each
// compression unit is stored, LZNT1-compressed or all zeros.
int CopyCompressedExtents(const IDataRunList& runs, RecoveryJob& job, OutputSink& sink, uint64_t size);
