// The device of a saved scan among the home page's lists: what a scan
// remembers of the device it read, and where that device is when the scan
// is opened again.
#pragma once

#include <vector>

#include "scan/SourceIdentity.h"

class IStorageDev;
struct DeviceLists;
struct DeviceRecord;

namespace qm {

// The identity of a device just scanned: a whole disk, or the chosen
// record's partition of one (device and chosen as the scan had them).
SourceIdentity ScannedSourceIdentity(IStorageDev* device, const DeviceRecord* chosen,
                                     const std::vector<const DeviceLists*>& lists);

// The device a saved scan was made from: the disk or partition at the
// saved place, else one of the same size whose contents match the
// fingerprint (a card that came back under another name). *chosen is the
// partition's record, null for a whole disk. False when none is there.
bool FindSavedSource(const SourceIdentity& saved, const std::vector<const DeviceLists*>& lists, IStorageDev** device,
                     const DeviceRecord** chosen);

// How a found device differs from the saved one (model and serial from
// the lists); empty when it is the same.
std::vector<std::wstring> SavedSourceDifferences(const SourceIdentity& saved, IStorageDev* device,
                                                 const DeviceRecord* chosen,
                                                 const std::vector<const DeviceLists*>& lists);

}  // namespace qm
