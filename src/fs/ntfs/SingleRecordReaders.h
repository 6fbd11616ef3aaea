// Readers that go back to one found file's FILE record on the disk: the
// recovery writer reads resident contents and encryption metadata here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fs/ntfs/FileRecordView.h"

class CFileNode;
class IFileProperties;
class IStorageDev;

// The record of a found NTFS file (not a folder) read again from the disk
// (16 sectors at its record sector), or null.
std::unique_ptr<FileRecordView> OpenFileRecord(const IFileProperties* file, IStorageDev* device);
// As above; null for a file-system root and for nodes without an NTFS record.
std::unique_ptr<FileRecordView> OpenFileRecord(const CFileNode* node, IStorageDev* device);

// Copies the value of the first unnamed $DATA when it is resident and at
// most capacity bytes long; *length gets its size.
bool ReadResidentData(const IFileProperties* file, IStorageDev* device, uint8_t* buffer, size_t capacity,
                      size_t* length);
bool ReadResidentData(const CFileNode* node, IStorageDev* device, uint8_t* buffer, size_t capacity, size_t* length);

// Reads the $EFS stream (the first $LOGGED_UTILITY_STREAM) of an encrypted
// file; baseSector and sectorsPerCluster locate its clusters. Accepted only
// when its first 8 bytes equal its size.
bool ReadEfsStream(const IFileProperties* file, IStorageDev* device, uint64_t baseSector, uint32_t sectorsPerCluster,
                   uint8_t* buffer, size_t capacity, size_t* length);
// The node's location comes from its file-system root (GetLocation).
bool ReadEfsStream(const CFileNode* node, IStorageDev* device, uint8_t* buffer, size_t capacity, size_t* length);
