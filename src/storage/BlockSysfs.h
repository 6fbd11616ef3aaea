// What sysfs tells about a block device, found by its device number.
#pragma once

#include <sys/types.h>

#include <string>

// The device's folder under /sys (a partition's folder lies inside its
// disk's), or "" when sysfs does not know the number.
std::string BlockSysfsDir(dev_t device);

// 1 when the device (for a partition: its disk) is removable, 0 when not,
// -1 when sysfs does not say.
int BlockRemovable(dev_t device);

// The device node, "/dev/" followed by the kernel's name for it, or "".
std::string BlockDeviceNode(dev_t device);
