// The usable physical disks, numbered 0..31. Disks outlive every window and
// volume built on them, so the list outlives the device list.
#pragma once

#include <memory>
#include <vector>

#include "storage/DiskDev.h"

using DiskList = std::vector<std::unique_ptr<CDiskDev>>;
