// Names read from a disk become one safe path component before anything is
// created with them, so that nothing is ever written outside the target.
#pragma once

#include <string>

// The longest component the target file systems take, in bytes.
constexpr size_t kMaxComponentBytes = 255;

// UTF-8 form of name as a single component: "/", NUL and control
// characters become "_", the names "", "." and ".." become "_", "_" and
// "__", and names longer than kMaxComponentBytes are shortened keeping
// their extension. For a target that keeps Windows' rules (FAT, exFAT,
// NTFS), : * ? \ " < > | and trailing dots and spaces become "_" too.
std::string MakeSafeFileName(const std::wstring& name, bool windowsNames = false);

// Whether the file system of the folder at path keeps Windows' rules for
// names.
bool TakesOnlyWindowsNames(const std::string& path);

// Splits a component at its last "." into stem and extension (with its dot;
// empty when there is none).
void SplitExtension(const std::string& name, std::string* stem, std::string* extension);

// stem + suffix + extension, the stem shortened (on a character boundary)
// so that the whole stays within kMaxComponentBytes.
std::string JoinWithSuffix(const std::string& stem, const std::string& suffix, const std::string& extension);
