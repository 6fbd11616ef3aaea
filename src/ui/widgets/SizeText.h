// Byte counts as the windows show them: as the command line writes them
// ("78 bytes", "66.1 MB", "4.0 GB").
#pragma once

#include <QString>
#include <cstdint>

QString SizeText(uint64_t bytes);
