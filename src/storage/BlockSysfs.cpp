/*
 * Answers questions about a block device, looked up by its device number, through sysfs.
 * BlockSysfsDir resolves the /sys/dev/block/major:minor link to the device's real folder, and the
 * other two functions each read one file there; any failure gives -1 or "".
 */
#include "storage/BlockSysfs.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool ReadFirstLine(const std::string& path, std::string* line) {
  std::ifstream in(path);
  return static_cast<bool>(std::getline(in, *line));
}

}  // namespace

std::string BlockSysfsDir(dev_t device) {
  std::string link = "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  char resolved[PATH_MAX];
  // realpath fails when sysfs has no entry for this number.
  if (!::realpath(link.c_str(), resolved)) return {};
  return resolved;
}

int BlockRemovable(dev_t device) {
  std::string dir = BlockSysfsDir(device);
  if (dir.empty()) return -1;
  struct stat st {};
  // A partition has no "removable" of its own; its disk is the parent folder.
  if (::stat((dir + "/partition").c_str(), &st) == 0) dir = dir.substr(0, dir.rfind('/'));
  std::string value;
  if (!ReadFirstLine(dir + "/removable", &value)) return -1;
  // Any other content, including an empty line, counts as unknown.
  return value == "1" ? 1 : value == "0" ? 0 : -1;
}

std::string BlockDeviceNode(dev_t device) {
  std::string dir = BlockSysfsDir(device);
  if (dir.empty()) return {};
  std::ifstream in(dir + "/uevent");
  std::string line;
  while (std::getline(in, line)) {
    // rfind at position 0 is a prefix test; the size check rejects a bare "DEVNAME=" with no name.
    if (line.rfind("DEVNAME=", 0) == 0 && line.size() > 8) return "/dev/" + line.substr(8);
  }
  return {};
}
