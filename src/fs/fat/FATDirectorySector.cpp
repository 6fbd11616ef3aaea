#include "fs/fat/FATDirectorySector.h"

#include "fs/fat/FATDirEntry.h"

DirectorySectorClass ClassifyDirectorySector(ByteSpan sector) {
  DirectorySectorClass result;
  bool sawDot = false;
  bool sawDotDot = false;
  bool bad = false;
  bool haveLiveCluster = false;
  uint32_t lastLiveCluster = 0;
  for (size_t i = 0; i < 16; ++i) {
    const CFATDirEntry entry(sector.Slice(i * kDirEntrySize, kDirEntrySize));
    if (!entry.IsValid(true)) {
      // An all-zero entry ends a directory; anything else invalid marks the
      // sector as not a directory, unless it is a folder's first sector.
      const bool endOfDirectory = entry.IsAllZero() && (result.entryCount > 0 || (sawDot && sawDotDot));
      if (!endOfDirectory) bad = true;
      break;
    }
    if (entry.IsLongNameEntry()) continue;
    if (i == 0 && entry.IsDotEntry()) {
      sawDot = true;
      result.selfCluster = entry.GetFirstCluster();
      continue;
    }
    if (i == 1 && entry.IsDotDotEntry()) {
      sawDotDot = true;
      result.parentCluster = entry.GetFirstCluster();
      continue;
    }
    ++result.entryCount;
    if (!entry.IsDeleted()) {
      // Two live entries sharing a cluster cannot both be real.
      if (haveLiveCluster && entry.GetFirstCluster() == lastLiveCluster) {
        bad = true;
        break;
      }
      haveLiveCluster = true;
      lastLiveCluster = entry.GetFirstCluster();
    }
  }
  if (sawDot && sawDotDot) {
    result.kind = DirectorySectorClass::kFolderHead;
  } else {
    result.selfCluster = kNoCluster;
    result.parentCluster = kNoCluster;
    result.kind = (bad || result.entryCount < 2) ? DirectorySectorClass::kNotDirectory : DirectorySectorClass::kFolderPart;
  }
  return result;
}
