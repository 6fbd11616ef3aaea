// Read-only sector access to block devices and image files.
#pragma once

#include <cstdint>
#include <string>

// Opens a block device or regular file read-only (O_RDONLY | O_CLOEXEC);
// -1 for anything else (a FIFO would block the open, a character device or
// folder has no sectors) or when the open fails.
int OpenSectorSource(const std::string& path);

// Reads up to count sectors starting at sector first into buffer with pread.
// Returns the number of sectors delivered: fewer than count only when the
// file ends first. A file that ends inside a sector delivers that sector
// with its missing bytes zeroed. *failed is set when the system reported an
// error (the sectors delivered before it are still counted).
uint64_t PreadSectors(int fd, void* buffer, uint64_t first, uint64_t count, bool* failed);
