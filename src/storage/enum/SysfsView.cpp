/*
 * Reads the kernel's block-device view from a sysfs tree, a dev directory and a mountinfo file
 * whose paths come from SystemPaths. Disks, partitions and device-mapper devices are found by
 * listing directories and reading attribute files. Mount points are matched by device major:minor
 * numbers.
 */
#include "storage/enum/SysfsView.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

// The mount table is loaded once here, so later mount queries see mountinfo as it was at
// construction.
SysfsView::SysfsView(SystemPaths paths) : paths_(std::move(paths)), mounts_(MountTable::Load(paths_.mountInfo)) {}

std::string SysfsView::ReadValue(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  // Reads the whole file and trims only trailing whitespace; leading and inner whitespace stay.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.pop_back();
  return text;
}

bool SysfsView::ReadNumber(const std::string& path, uint64_t* value) {
  const std::string text = ReadValue(path);
  if (text.empty()) return false;
  // The whole text must be a decimal number: "2048" gives 2048, while "2048x" or a negative value
  // fail.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

// The dev attribute holds "major:minor", e.g. "8:17" gives 8 and 17; both halves must be wholly
// numeric.
bool SysfsView::DevNumbers(const std::string& dir, uint32_t* major, uint32_t* minor) const {
  const std::string text = ReadValue(dir + "/dev");
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const char* end = text.data() + text.size();
  auto [a, e1] = std::from_chars(text.data(), text.data() + colon, *major);
  auto [b, e2] = std::from_chars(text.data() + colon + 1, end, *minor);
  return e1 == std::errc() && e2 == std::errc() && a == text.data() + colon && b == end;
}

std::vector<std::string> SysfsView::BlockDevices() const {
  std::vector<std::string> names;
  std::error_code ec;
  // A missing block directory yields an empty list; the names are sorted so callers see a stable
  // order.
  for (const fs::directory_entry& e : fs::directory_iterator(paths_.sysRoot + "/block", ec)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<KernelPartition> SysfsView::PartitionsOf(const std::string& disk) const {
  std::vector<KernelPartition> parts;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(BlockDir(disk), ec)) {
    const std::string dir = e.path().string();
    // Only subdirectories with a partition attribute are partitions, which skips entries such as
    // queue or holders.
    if (!fs::exists(dir + "/partition", ec)) continue;
    KernelPartition p;
    p.name = e.path().filename().string();
    // A partition whose start, size or device numbers cannot be read is left out rather than
    // reported with zeros.
    if (!ReadNumber(dir + "/start", &p.start) || !ReadNumber(dir + "/size", &p.size)) continue;
    if (!DevNumbers(dir, &p.major, &p.minor)) continue;
    parts.push_back(std::move(p));
  }
  // Sorted by start sector so callers get partitions in disk order.
  std::sort(parts.begin(), parts.end(), [](const KernelPartition& a, const KernelPartition& b) { return a.start < b.start; });
  return parts;
}

std::string SysfsView::MountPointOfBlock(const std::string& name) const {
  uint32_t major = 0, minor = 0;
  if (!DevNumbers(BlockDir(name), &major, &minor)) return {};
  return mounts_.MountPointOf(major, minor);
}

std::string SysfsView::MountPointAt(const std::string& disk, uint64_t start, std::string* node) const {
  if (node) node->clear();
  for (const KernelPartition& p : PartitionsOf(disk)) {
    if (p.start != start) continue;
    if (node) *node = DevNode(p.name);
    return mounts_.MountPointOf(p.major, p.minor);
  }
  // A card without a partition table is mounted through the disk's own node.
  if (start != 0) return {};
  if (node) *node = DevNode(disk);
  return MountPointOfBlock(disk);
}

// Scans every dm-N device and compares its dm/name attribute; the first match is returned.
std::string SysfsView::DeviceMapperNamed(const std::string& dmName) const {
  for (const std::string& name : BlockDevices()) {
    if (name.rfind("dm-", 0) != 0) continue;
    if (ReadValue(BlockDir(name) + "/dm/name") == dmName) return name;
  }
  return {};
}

// Each holder of the partition is a device stacked on it; only one whose dm uuid carries the
// BitLocker prefix counts.
std::string SysfsView::BitLockerHolderOf(const std::string& disk, const std::string& part) const {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(BlockDir(disk) + "/" + part + "/holders", ec)) {
    const std::string holder = e.path().filename().string();
    // cryptsetup names the uuid of a BitLocker mapping CRYPT-BITLK-...
    if (ReadValue(BlockDir(holder) + "/dm/uuid").rfind("CRYPT-BITLK-", 0) == 0) return holder;
  }
  return {};
}
