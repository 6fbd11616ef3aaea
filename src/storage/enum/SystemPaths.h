// Where the kernel's view of block devices is read from. Tests point these
// at fixture trees.
#pragma once

#include <string>

struct SystemPaths {
  std::string sysRoot = "/sys";
  std::string devRoot = "/dev";
  std::string mountInfo = "/proc/self/mountinfo";
};
