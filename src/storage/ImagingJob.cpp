/*
 * Checks where the image and its map will go, then opens them. CheckPlace tests each path for a
 * missing folder, for being the source, for lying on the source's disk and for not being a regular
 * file. PrepareImaging then keeps the two paths apart and either takes up a loaded map or starts a
 * fresh one, and only after that opens the image and writes a new map.
 */
#include "storage/ImagingJob.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "storage/RescueMapFile.h"
#include "storage/TargetDisk.h"

namespace qm {

namespace {

// Two stat results name one file when their device and inode match, whatever paths led to them.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The checks that need nothing written: where the file goes, and whether
// it is the source or something else that is not to be overwritten.
ImagingCheck CheckPlace(const std::string& path, const std::string& sourcePath, bool* exists, struct stat* st) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(path, ec).parent_path();
  struct stat dir {};
  if (ec || ::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) return ImagingCheck::NO_FOLDER;
  struct stat source {};
  *exists = ::stat(path.c_str(), st) == 0;
  if (*exists && ::stat(sourcePath.c_str(), &source) == 0 &&
      (SameFile(*st, source) || (S_ISBLK(st->st_mode) && st->st_rdev == source.st_rdev))) {
    return ImagingCheck::IS_SOURCE;
  }
  if (TargetIsOnSource(folder.string(), sourcePath)) return ImagingCheck::ON_SOURCE_DISK;
  if (*exists && !S_ISREG(st->st_mode)) return ImagingCheck::NOT_A_FILE;
  return ImagingCheck::OK;
}

}  // namespace

ImagingCheck PrepareImaging(IStorageDev* source, const std::string& sourcePath, const std::string& imagePath,
                            const std::string& mapPath, const std::vector<std::string>& heading, ImagingJob* out) {
  const uint64_t sectors = source->GetSectorCount();
  if (sectors == 0) return ImagingCheck::SOURCE_EMPTY;
  const uint64_t bytes = sectors * kSectorSize;
  bool imageExists = false;
  bool mapExists = false;
  struct stat image {};
  struct stat map {};
  if (ImagingCheck c = CheckPlace(imagePath, sourcePath, &imageExists, &image); c != ImagingCheck::OK) return c;
  if (ImagingCheck c = CheckPlace(mapPath, sourcePath, &mapExists, &map); c != ImagingCheck::OK) return c;
  if (imageExists && mapExists && SameFile(image, map)) return ImagingCheck::SAME_PATHS;
  std::error_code ec;
  // With neither file present there is no inode to compare, so equal absolute paths are what would
  // make them one file.
  if (!imageExists && !mapExists && std::filesystem::absolute(imagePath, ec) == std::filesystem::absolute(mapPath, ec)) {
    return ImagingCheck::SAME_PATHS;
  }

  out->imagePath = imagePath;
  out->mapPath = mapPath;
  out->resumed = mapExists;
  if (mapExists) {
    if (!imageExists) return ImagingCheck::MAP_WITHOUT_IMAGE;
    if (!LoadRescueMap(mapPath, &out->map)) return ImagingCheck::MAP_UNREADABLE;
    // The loaded map must span exactly from byte 0 to the source's size; for example, 1000 sectors
    // need End() == 512000.
    if (out->map.Begin() != 0 || out->map.End() != bytes) return ImagingCheck::MAP_OTHER_SIZE;
  } else {
    // A zero-length file holds nothing to lose, so it may become a new image.
    if (imageExists && image.st_size != 0) return ImagingCheck::IMAGE_WITHOUT_MAP;
    out->map = RescueMap(bytes);
  }
  if (imageExists && static_cast<uint64_t>(image.st_size) > bytes) return ImagingCheck::IMAGE_TOO_LARGE;

  if (!out->image.Open(imagePath, bytes)) {
    const int error = errno;
    // Only a file this call created is removed; an image that was already there is kept. The saved
    // errno survives unlink.
    if (!imageExists) ::unlink(imagePath.c_str());
    errno = error;
    return ImagingCheck::CANNOT_CREATE;
  }
  if (!mapExists && !SaveRescueMap(mapPath, out->map, heading, false)) {
    const int error = errno;
    if (!imageExists) ::unlink(imagePath.c_str());
    errno = error;
    return ImagingCheck::CANNOT_WRITE_MAP;
  }
  return ImagingCheck::OK;
}

}  // namespace qm
