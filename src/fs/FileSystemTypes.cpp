/*
 * Turns file-system codes into display names, in wide and narrow text, and maps a partition-type
 * byte to a file-system code.
 */
#include "fs/FileSystemTypes.h"

// The wide and narrow functions hold the same names, so a new code must be added to both.
const wchar_t* FileSystemName(int code) {
  switch (code) {
    case FS_FAT12: return L"FAT12";
    case FS_FAT16: return L"FAT16";
    case FS_FAT32: return L"FAT32";
    case FS_NTFS: return L"NTFS";
    case FS_RAW: return L"RAW";
    case FS_EXFAT: return L"exFAT";
    case FS_BITLOCKER: return L"BITLOCKER";
    default: return L"UNKNOWN";
  }
}

const char* FileSystemNameA(int code) {
  switch (code) {
    case FS_FAT12: return "FAT12";
    case FS_FAT16: return "FAT16";
    case FS_FAT32: return "FAT32";
    case FS_NTFS: return "NTFS";
    case FS_RAW: return "RAW";
    case FS_EXFAT: return "exFAT";
    case FS_BITLOCKER: return "BITLOCKER";
    default: return "UNKNOWN";
  }
}

// Several type bytes lead to the same file system. No byte maps to FS_RAW, FS_EXFAT or
// FS_BITLOCKER, and any byte not listed gives FS_UNKNOWN.
int FileSystemFromPartitionType(uint8_t t) {
  switch (t) {
    case 0x01: case 0x11: return FS_FAT12;
    case 0x04: case 0x06: case 0x0E: case 0x14: case 0x16: case 0x1E: return FS_FAT16;
    case 0x0B: case 0x0C: case 0x1B: return FS_FAT32;
    case 0x07: case 0x17: return FS_NTFS;
    default: return FS_UNKNOWN;
  }
}
