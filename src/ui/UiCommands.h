// Command numbers that controls send to their page.
#pragma once

namespace uicmd {
constexpr int kPromptClose = 8;
constexpr int kToggleLocalDrives = 102;
constexpr int kBack = 7002;
constexpr int kNext = 7003;
constexpr int kSearchNewDevice = 49157;
constexpr int kRateUs = 49158;
constexpr int kMore = 49159;
constexpr int kOpenDiskImage = 49160;
constexpr int kCreateDiskImage = 49161;
constexpr int kOpenScan = 49162;
constexpr int kSaveScan = 49163;
}  // namespace uicmd
