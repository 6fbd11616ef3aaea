// Rescue maps on disk: loading one, saving one so that a reader (or a run
// that is stopped, killed or resumed) only ever finds a whole map, and the
// map that lies beside an image made with one.
#pragma once

#include <string>
#include <vector>

#include "storage/RescueMap.h"
#include "storage/SectorRanges.h"

class CDiskDev;

namespace qm {

// False when the file cannot be read or is not a mapfile.
bool LoadRescueMap(const std::string& path, RescueMap* out);

// Writes the map to a new file beside path and renames it over path, so
// path holds the old map or the new one, never a mix. With sync the data
// reaches the disk before the rename.
bool SaveRescueMap(const std::string& path, const RescueMap& map, const std::vector<std::string>& comments,
                   bool sync);

// Where the map of an image is looked for and written by default: IMAGE.map.
std::string MapPathBeside(const std::string& imagePath);

enum class MapBeside {
  NONE,      // no map beside the image
  LOADED,    // *unrescued holds the sectors the map does not mark finished
  UNUSABLE,  // a file is there but it is not a map of this image
};

// Looks for the map beside an image of imageSectors sectors. A map whose
// extent is not the image's belongs to something else and is unusable.
MapBeside LoadMapBeside(const std::string& imagePath, uint64_t imageSectors, SectorRanges* unrescued);

// For an image file opened as a disk: the sectors its map does not mark
// finished hold zeros, not data, so reads touching them fail as a failing
// card's do, and a file over them comes back damaged. Anything but a usable
// map leaves the disk as it is; what was done is logged.
MapBeside UseMapBeside(CDiskDev* image);

}  // namespace qm
