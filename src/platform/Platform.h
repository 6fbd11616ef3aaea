// Linux stand-ins for the platform services (devices, sysfs, shared memory,
// locks, processes). Each service has its own header in this folder.
#pragma once
