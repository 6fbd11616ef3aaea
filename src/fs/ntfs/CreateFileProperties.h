// Building the found-file record of a FILE record.
#pragma once

#include <cstdint>
#include <memory>

#include "fs/ntfs/NTFSFileProperties.h"

class FileRecordView;

// The found-file record of the record the view holds (with its extension
// records), or null when it has no usable $FILE_NAME. *parent, when
// given, receives the parent chosen for it (all ones when none).
std::unique_ptr<CNTFSFileProperties> CreateFileProperties(FileRecordView& view, uint64_t* parent = nullptr);

// A size that is negative as a signed number is replaced by the size of
// the non-resident extents (sum of run lengths in clusters).
void CorrectSizeFromRuns(CNTFSFileProperties* file, uint32_t sectorsPerCluster);

// The parent named by up to two $FILE_NAME parents: the second when it is
// 5 or more, else the first when it is 5 or more, else all ones.
uint64_t ChooseParent(uint64_t first, bool hasFirst, uint64_t second, bool hasSecond);
