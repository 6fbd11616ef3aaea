// What a carved file says of itself: when it was taken and with what camera,
// the number the camera gave it, a document's title, a song's artist.
#pragma once

#include <cstdint>
#include <string>

namespace qm::raw {

struct CarvedMetadata {
  uint64_t captureTime = 0;  // FILETIME of the wall-clock time written in the file; 0 when unknown
  std::string cameraModel;   // UTF-8, as every text below
  // The camera's own file number (IMG_0123: 123) and folder number (100CANON:
  // 100); -1 when the file does not say.
  int dcfFile = -1;
  int dcfFolder = -1;
  std::string title;
  std::string artist;  // a song's artist, or a document's author
};

}  // namespace qm::raw
