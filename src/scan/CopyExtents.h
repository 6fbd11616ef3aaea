// Copying a file's contents from the device, extent by extent.
#pragma once

#include <cstdint>

class IDataRunList;
class OutputSink;
struct RecoveryJob;

// Allocation units per NTFS compression unit.
constexpr uint64_t kCompressionUnitClusters = 16;

// Copies size bytes of the runs into the sink in pieces of 1 MiB, the next
// piece read while the last is written (a file sink), or inside the kernel
// where the device is an image file that can be copied to the target
// (falling back to reads and writes wherever that stops); sparse runs give
// zeros. A read that fails is read again
// around its bad sectors, which give zeros and are added to the job's
// unreadable parts of the file, as are sectors past the device's end. When
// the runs end first the copy is shorter, without an error. Returns 0
// done, 1 failed (a write failed), 2 cancelled.
int CopyExtents(const IDataRunList& runs, RecoveryJob& job, OutputSink& sink, uint64_t size);

// The same for an NTFS-compressed file (units of at most 4 KiB): each
// compression unit is stored, LZNT1-compressed or all zeros. A compressed
// unit missing a sector counts as unreadable as a whole.
int CopyCompressedExtents(const IDataRunList& runs, RecoveryJob& job, OutputSink& sink, uint64_t size);
