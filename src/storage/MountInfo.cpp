#include "storage/MountInfo.h"

#include <sys/sysmacros.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

std::string UnescapeMountField(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

bool FindMountedDevice(const std::string& path, dev_t* device) {
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return false;
  const std::string wanted = resolved;
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  bool found = false;
  while (std::getline(in, line)) {
    // id parent major:minor root mount-point ...
    std::istringstream fields(line);
    std::string id, parent, numbers, root, mountPoint;
    if (!(fields >> id >> parent >> numbers >> root >> mountPoint)) continue;
    if (UnescapeMountField(mountPoint) != wanted) continue;
    size_t colon = numbers.find(':');
    if (colon == std::string::npos) continue;
    char* end = nullptr;
    unsigned long maj = std::strtoul(numbers.c_str(), &end, 10);
    if (end != numbers.c_str() + colon) continue;
    unsigned long min = std::strtoul(numbers.c_str() + colon + 1, &end, 10);
    if (*end != '\0') continue;
    *device = makedev(maj, min);
    found = true;
  }
  return found;
}
