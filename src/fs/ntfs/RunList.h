// NTFS run lists: header byte (low nibble: length bytes, high nibble:
// offset bytes), unsigned length, signed offset from the previous run's
// first cluster; an offset of no bytes is a sparse run; a 0 header ends it.
#pragma once

#include <cstdint>
#include <vector>

#include "fs/DataRunList.h"
#include "storage/ByteSpan.h"

// Decodes the runs in bytes. False when the list is not accepted: a field
// wider than maxFieldBytes, or no end byte inside bytes. Runs decoded
// before the failure stay in *runs.
bool DecodeRunList(ByteSpan bytes, std::vector<DataRun>* runs, unsigned maxFieldBytes = 4);

// The acceptance rule of FILE records: fields of at most 4 bytes, ending
// inside the attribute.
bool IsRunListAccepted(ByteSpan bytes);

// The cluster that virtual cluster vcn maps to; false when vcn lies past
// the runs or in a sparse run.
bool MapVcn(const std::vector<DataRun>& runs, uint64_t vcn, uint64_t* lcn);

// Sum of the run lengths, sparse runs included.
uint64_t TotalClusters(const std::vector<DataRun>& runs);

// Sectors per cluster implied by byteSize spread over clusterTotal
// clusters: rounded up to the next power of two from 1 to 128; 0 above
// 128 or when clusterTotal is 0.
uint32_t GuessClusterSize(uint64_t byteSize, uint64_t clusterTotal);
