// Turns the directory entries of one file (its long-name entries, then its
// short entry, as they lie on disk) into a found-file record.
#pragma once

#include <memory>

#include "fs/fat/FATFileProperties.h"
#include "storage/ByteSpan.h"

// Null when the bytes hold no short entry. The long name is used when one
// was gathered and is valid, else the 8.3 name. The caller sets the
// clusters and the extents.
std::unique_ptr<CFATFileProperties> CreateFileRecordFromEntries(ByteSpan entries);
