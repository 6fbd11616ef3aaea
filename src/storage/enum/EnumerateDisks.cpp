/*
 * Chooses disks from the sysfs block names. DiskCandidates filters out non-disks, sorts the rest
 * by OrderKey and keeps the first 32. EnumerateDisks opens each candidate, numbers it by its place
 * in that list, and keeps those that have a medium and a size under the limit.
 */
#include "storage/enum/EnumerateDisks.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "storage/enum/DiskDescription.h"
#include "storage/enum/QueryDiskDescription.h"

namespace fs = std::filesystem;

namespace {

// 2^41 bytes in 512-byte sectors is 2^32 sectors.
constexpr uint64_t kMaxDiskSectors = (1ull << 41) / 512;  // 2 TiB

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Names that are not disks (RAM disks, device mapper, software RAID,
// optical drives, floppies, eMMC boot areas, NVMe controller paths).
bool IsExcluded(const std::string& name, const SysfsView& system) {
  // These are prefix tests, so every name beginning "sr" or "fd" is out. So is any name containing
  // "boot" or "rpmb", any name whose "hidden" value is 1, and any loop device without a backing
  // file.
  for (const char* prefix : {"ram", "zram", "dm-", "md", "sr", "fd"}) {
    if (StartsWith(name, prefix)) return true;
  }
  if (name.find("boot") != std::string::npos || name.find("rpmb") != std::string::npos) return true;
  if (SysfsView::ReadValue(system.BlockDir(name) + "/hidden") == "1") return true;
  if (StartsWith(name, "loop")) {
    std::error_code ec;
    return !fs::exists(system.BlockDir(name) + "/loop/backing_file", ec);
  }
  return false;
}

int FamilyRank(const std::string& family) {
  static const char* const kOrder[] = {"sd", "hd", "vd", "xvd", "nvme", "mmcblk"};
  for (int i = 0; i < 6; ++i) {
    if (family == kOrder[i]) return i;
  }
  // Unlisted families rank 7 and loop ranks 8, so both sort after the listed families.
  return family == "loop" ? 8 : 7;
}

// Sorting key: family rank, family name, then the numbers in the name (the
// letters of sda, sdz, sdaa counted as the kernel counts them).
std::tuple<int, std::string, std::vector<uint64_t>> OrderKey(const std::string& name) {
  // Letter names count in base 26 from 1: sda is 1, sdz is 26 and sdaa is 1*26+1 = 27, so sdaa
  // sorts after sdz. Other names split into a family and their numbers, so "nvme0n1" gives family
  // "nvme" and numbers {0, 1}; a name with no digit becomes a family with no numbers.
  std::vector<uint64_t> numbers;
  for (const char* letters : {"xvd", "sd", "hd", "vd"}) {
    const size_t n = std::char_traits<char>::length(letters);
    if (!StartsWith(name, letters) || name.size() == n) continue;
    uint64_t index = 0;
    bool allLetters = true;
    for (size_t i = n; i < name.size(); ++i) {
      if (name[i] < 'a' || name[i] > 'z') allLetters = false;
      index = index * 26 + static_cast<uint64_t>(name[i] - 'a' + 1);
    }
    if (allLetters) return {FamilyRank(letters), letters, {index}};
  }
  size_t digits = name.find_first_of("0123456789");
  const std::string family = name.substr(0, digits);
  for (size_t i = digits; i < name.size();) {
    if (name[i] < '0' || name[i] > '9') {
      ++i;
      continue;
    }
    uint64_t v = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') v = v * 10 + static_cast<uint64_t>(name[i++] - '0');
    numbers.push_back(v);
  }
  return {FamilyRank(family), family, numbers};
}

}  // namespace

std::vector<std::string> DiskCandidates(const SysfsView& system) {
  std::vector<std::string> names;
  for (const std::string& name : system.BlockDevices()) {
    if (!IsExcluded(name, system)) names.push_back(name);
  }
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return OrderKey(a) < OrderKey(b); });
  // Names beyond kMaxDisks are dropped after sorting, so the cut keeps the earliest in order.
  if (names.size() > kMaxDisks) names.resize(kMaxDisks);
  return names;
}

void EnumerateDisks(DiskList& disks, const SysfsView& system) {
  const std::vector<std::string> names = DiskCandidates(system);
  // The number is the candidate's index, so a candidate rejected later leaves a gap in the
  // numbering.
  for (size_t number = 0; number < names.size(); ++number) {
    const std::string& name = names[number];
    auto disk = std::make_unique<CDiskDev>(system.DevNode(name), static_cast<int>(number));
    if (!disk->IsOpen()) continue;
    // sysfs stands in for the drive geometry: a size of 0 means no medium
    // (a card reader without a card); "removable" tells the media type.
    uint64_t sysfsSize = 0;
    const bool sized = SysfsView::ReadNumber(system.BlockDir(name) + "/size", &sysfsSize) && sysfsSize > 0;
    // With no size, the media type is 0, which matches neither kept type, so the disk is skipped.
    const int mediaType = !sized ? 0 : SysfsView::ReadValue(system.BlockDir(name) + "/removable") == "1" ? kMediaRemovable : kMediaFixed;
    DiskDescription description;
    QueryDiskDescription(*disk, &description, system);
    if (mediaType != kMediaRemovable && mediaType != kMediaFixed) continue;
    const uint64_t sectors = disk->GetSectorCount();
    // The opened disk's own sector count must also be nonzero and below 2^32.
    if (sectors == 0 || sectors >= kMaxDiskSectors) continue;
    disks.push_back(std::move(disk));
  }
}
