// A mirrored dynamic volume: two plexes holding the same data. Each piece
// is read from the first plex that can; the volume owns its plexes.
#pragma once

#include <memory>

#include "storage/enum/DynamicVolumeDevice.h"

class CMirrorVolumeDevice : public CDynamicVolumeDevice {
public:
  static constexpr uint64_t kPieceSectors = 63;

  // extents are those of both plexes; a missing plex is null.
  CMirrorVolumeDevice(VolumeInfo info, std::vector<VolumeExtent> extents, std::unique_ptr<IStorageDev> first,
                      std::unique_ptr<IStorageDev> second);

protected:
  // Sectors that no plex can read stay zero; the read succeeds.
  bool ReadRun(uint8_t* buffer, uint64_t first, uint64_t count) override;

private:
  bool ReadFromAnyPlex(uint8_t* out, uint64_t first, uint64_t count);

  std::unique_ptr<IStorageDev> plexes_[2];
};
