// Mount points stand where drive letters stand: the file system mounted at
// a folder names the volume beneath it.
#pragma once

#include <sys/types.h>

#include <string>

// Finds the file system mounted exactly at path (/proc/self/mountinfo; the
// last mount over a folder is the visible one) and gives its device number.
// False when nothing is mounted there.
bool FindMountedDevice(const std::string& path, dev_t* device);

// Undoes mountinfo's octal escapes ("\040" for a blank).
std::string UnescapeMountField(const std::string& field);
