/*
 * Builds one found-file record from a run of 32-byte directory entries. Long-name parts are
 * gathered into a name until the first short entry is reached. That entry's fields fill the
 * record, which is returned at once, so any entries after it are never read.
 */
#include "fs/fat/FATFileRecord.h"

#include <string>

#include "fs/fat/DosDateTime.h"
#include "fs/fat/FATDirEntry.h"

std::unique_ptr<CFATFileProperties> CreateFileRecordFromEntries(ByteSpan entries) {
  std::u16string longName;
  for (size_t offset = 0; entries.Has(offset, kDirEntrySize); offset += kDirEntrySize) {
    const CFATDirEntry entry(entries.Slice(offset, kDirEntrySize));
    if (entry.IsLongNameEntry()) {
      // Parts lie on disk from the last to the first.
      std::u16string part;
      entry.GetLongNamePart(&part);
      longName.insert(0, part);
      continue;
    }
    auto record = std::make_unique<CFATFileProperties>();
    const bool useLongName = IsValidLongName(longName);
    record->SetName(useLongName ? WideFromUtf16(longName) : entry.FormatShortName(false));
    record->SetEntryDeleted(entry.IsDeleted());
    // Only an 8.3 name loses its first byte to the deleted mark; a gathered long name stays whole.
    record->SetFirstCharacterLost(entry.IsDeleted() && !useLongName);
    record->SetSize(entry.GetFileSize());
    record->SetAttributes(entry.Attr());
    record->SetCreationTime(FileTimeFromDosDateTime(entry.GetCreationDate(), entry.GetCreationTime()));
    record->SetModificationTime(FileTimeFromDosDateTime(entry.GetWriteDate(), entry.GetWriteTime()));
    record->SetAccessTime(FileTimeFromDosDateTime(entry.GetAccessDate(), 0));
    record->SetState(entry.IsDeleted() ? STATE_DELETED : 0);
    return record;
  }
  // Reached on empty input, or when every whole entry is a long-name part; trailing bytes shorter
  // than one entry are skipped.
  return nullptr;
}
