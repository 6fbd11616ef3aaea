// The name a carved file takes from its metadata: photos and clips
// "YYYY-MM-DD HH-MM-SS Model.ext" or the camera's own "IMG_0123.JPG" (in
// "100CANON" where the folder number is known), documents their title,
// songs "Artist - Title.mp3".
#pragma once

#include <string>

#include "raw/meta/CarvedMetadata.h"
#include "raw/meta/ReadCarvedMetadata.h"

namespace qm::raw {

struct MetadataName {
  std::wstring folder;     // the camera's folder, or empty
  std::wstring stem;       // empty: the metadata gives no name
  std::wstring extension;  // with its dot
};

// typeExtension: the file type's extension ("JPG").
MetadataName NameFromMetadata(const CarvedMetadata& metadata, MetadataKind kind, const std::wstring& typeExtension);

// Text from a file as part of a name: control characters, "/", "\" and NUL
// become spaces or "_", runs of spaces one, no leading or trailing spaces or
// dots, at most maxCharacters characters.
std::wstring NameText(const std::string& utf8, size_t maxCharacters);

}  // namespace qm::raw
