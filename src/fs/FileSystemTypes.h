// File-system type codes, their display names, and engine kinds.
#pragma once

#include <cstdint>

enum FileSystemType {
  FS_FAT12 = 0,
  FS_FAT16 = 1,
  FS_FAT32 = 2,
  FS_NTFS = 3,
  FS_RAW = 6,
  FS_UNKNOWN = 7,
  FS_EXFAT = 8,
  FS_BITLOCKER = 9,
};

enum EngineKind { ENGINE_NTFS = 0, ENGINE_FAT = 1, ENGINE_RAW = 2, ENGINE_EXFAT = 3 };
enum PartitionKind { PARTITION_NTFS = 0, PARTITION_FAT = 1, PARTITION_PLAIN = 3, PARTITION_EXFAT = 4 };

// "FAT12", "FAT16", "FAT32", "NTFS", "RAW", "UNKNOWN", "exFAT", "BITLOCKER";
// any other code gives "UNKNOWN".
const wchar_t* FileSystemName(int code);
const char* FileSystemNameA(int code);

// The file-system code of an MBR partition type byte.
int FileSystemFromPartitionType(uint8_t typeByte);
