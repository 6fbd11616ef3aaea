// Byte counts as people read them, the same on the command line and in
// the desktop application: 1000-based units with one decimal ("66.1 MB",
// "4.0 GB"), whole bytes below 1000 ("78 bytes").
#pragma once

#include <cstdint>
#include <string>

std::string ByteCountText(uint64_t bytes);
