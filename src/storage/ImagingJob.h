// Setting up a run of the imager: the image file and its map, checked
// before anything is written. A new image needs a new (or empty) file; an
// image that exists is taken up again only with its map, which must be a
// map of a device of the source's size. Neither may be the source itself
// or lie on the source's disk.
#pragma once

#include <string>
#include <vector>

#include "storage/IStorageDev.h"
#include "storage/ImageFile.h"
#include "storage/RescueMap.h"

namespace qm {

enum class ImagingCheck {
  OK,
  SOURCE_EMPTY,       // the source has no sectors (no medium)
  SAME_PATHS,         // the image and the map are one file
  IS_SOURCE,          // the image or the map is the source itself
  NO_FOLDER,          // the folder of the image or the map does not exist
  ON_SOURCE_DISK,     // the image or the map would be written on the source's disk
  NOT_A_FILE,         // the image or the map exists and is no regular file
  IMAGE_WITHOUT_MAP,  // the image exists, not empty, without a map: it is not overwritten
  MAP_WITHOUT_IMAGE,  // a map exists but its image does not
  MAP_UNREADABLE,     // the map is not a mapfile
  MAP_OTHER_SIZE,     // the map covers another size than the source's
  IMAGE_TOO_LARGE,    // the image is larger than the source: another device's
  CANNOT_CREATE,      // the image cannot be created or sized (errno tells why)
  CANNOT_WRITE_MAP,   // the map cannot be written (errno tells why)
};

struct ImagingJob {
  std::string imagePath;
  std::string mapPath;
  RescueMap map;
  ImageFile image;
  bool resumed = false;  // an existing map was taken up
};

// sourcePath is the device node or image file the source reads (for a
// partition, its disk). On OK the image is open, as large as the source,
// and the map (new or loaded) is on disk.
ImagingCheck PrepareImaging(IStorageDev* source, const std::string& sourcePath, const std::string& imagePath,
                            const std::string& mapPath, const std::vector<std::string>& heading, ImagingJob* out);

}  // namespace qm
