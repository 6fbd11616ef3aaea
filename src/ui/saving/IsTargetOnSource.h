// Whether saving into a folder would write onto the disk being recovered,
// where it could overwrite the very files the user wants back.
#pragma once

#include <QString>
#include <vector>

class IStorageDev;
struct DeviceRecord;

// device is what was scanned; chosen is the device list's record the user
// picked (null for a whole disk or an image); devices is the home page's
// device list (may be null). mode is the recovery mode of the main window;
// the memory-card edition's is 6. Anything that cannot be worked out
// counts as not on the source.
bool IsTargetOnSource(IStorageDev* device, const QString& path, int mode, const DeviceRecord* chosen,
                      const std::vector<DeviceRecord>* devices);
