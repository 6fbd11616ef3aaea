// The $ATTRIBUTE_LIST of a record: which other records hold attributes of
// the same file.
#pragma once

#include <cstdint>
#include <vector>

class FileRecordView;
class IStorageDev;

// The record numbers the list names other than ownNumber, in list order
// without repeats; a non-resident list is read from the device (clusters
// of sectorsPerCluster sectors from volumeStart).
std::vector<uint64_t> ReadAttributeListRecords(FileRecordView& view, uint64_t ownNumber, IStorageDev* device,
                                               uint64_t volumeStart, uint32_t sectorsPerCluster);
