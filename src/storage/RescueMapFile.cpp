/*
 * Moves rescue maps between files and RescueMap, and ties a map to the image that lies beside it.
 * Loading reads a size-bounded regular file whole and hands the text to RescueMap::Parse. Saving
 * writes a ".tmp" sibling and renames it over the target. UseMapBeside goes through LoadMapBeside
 * and, when the map's extent matches the image, gives the disk the sectors the map does not mark
 * finished as unreadable.
 */
#include "storage/RescueMapFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/Log.h"
#include "storage/DiskDev.h"
#include "storage/IStorageDev.h"

namespace qm {

namespace {

// A map of a few million blocks; anything larger is not one of ours.
constexpr off_t kLargestMap = 256 << 20;

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so the loop cannot spin.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool LoadRescueMap(const std::string& path, RescueMap* out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  std::string text;
  // Only regular files up to kLargestMap are read, which bounds the memory the text takes.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLargestMap;
  if (ok) {
    text.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    text.resize(done);
  }
  ::close(fd);
  return ok && RescueMap::Parse(text, out);
}

bool SaveRescueMap(const std::string& path, const RescueMap& map, const std::vector<std::string>& comments,
                   bool sync) {
  const std::string fresh = path + ".tmp";
  // O_TRUNC drops a leftover from an earlier run; O_NOFOLLOW refuses a symbolic link at the
  // temporary path.
  int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, map.Format(comments));
  if (ok && sync) ok = ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(fresh.c_str(), path.c_str()) == 0;
  // On any failure the temporary file goes and path keeps its old map.
  if (!ok) ::unlink(fresh.c_str());
  return ok;
}

std::string MapPathBeside(const std::string& imagePath) { return imagePath + ".map"; }

MapBeside LoadMapBeside(const std::string& imagePath, uint64_t imageSectors, SectorRanges* unrescued) {
  const std::string path = MapPathBeside(imagePath);
  struct stat st {};
  // A missing file is NONE; a file that is there but does not load is UNUSABLE.
  if (::stat(path.c_str(), &st) != 0) return MapBeside::NONE;
  RescueMap map;
  if (!LoadRescueMap(path, &map)) return MapBeside::UNUSABLE;
  // Partial sectors round up: a map ending at byte 1000 spans 1 + 1 = 2 sectors.
  const uint64_t mapSectors = map.End() / kSectorSize + (map.End() % kSectorSize != 0);
  if (map.Begin() != 0 || mapSectors != imageSectors) return MapBeside::UNUSABLE;
  *unrescued = map.UnrescuedSectors();
  return MapBeside::LOADED;
}

MapBeside UseMapBeside(CDiskDev* image) {
  // Only open image files have a map beside them.
  if (!image->IsOpen() || !image->IsImageFile()) return MapBeside::NONE;
  SectorRanges unrescued;
  const std::string& path = image->GetPath();
  const MapBeside found = LoadMapBeside(path, image->GetSectorCount(), &unrescued);
  if (found == MapBeside::UNUSABLE) {
    LogA(LOG_WARNING, "%s is not a map of the image %s; the image is read as it is", MapPathBeside(path).c_str(),
         path.c_str());
  } else if (found == MapBeside::LOADED) {
    LogA(LOG_INFO, "the map %s marks %llu sectors of %s in %zu areas not rescued; they read as unreadable",
         MapPathBeside(path).c_str(), static_cast<unsigned long long>(unrescued.SectorCount()), path.c_str(),
         unrescued.Ranges().size());
    image->SetUnreadable(std::move(unrescued));
  }
  return found;
}

}  // namespace qm
