/*
 * Runs a full carving over the "raw_edges" fixture and checks each edge case: whether a record
 * exists at its manifest start sector, and if so its type and size. Three of the files are also
 * read back through their records and compared byte for byte with the originals. The carving's
 * iterator then feeds BuildRawFolder, and the files in that tree must number exactly the carved
 * cases marked shown.
 */
#include <gtest/gtest.h>

#include <map>

#include "../CarveHelper.h"
#include "TestSupport.h"
#include "fs/FileNode.h"
#include "raw/RawFolderBuilder.h"
#include "storage/DiskDev.h"

namespace {

struct Edge {
  const char* name;
  const char* why;
  bool carved;  // a record at its sector
  int32_t type;
  bool shown;   // listed in "Raw Files"
};

// The cases that decide whether a file is shown; sizes come from the
// fixture's manifest (computed there from the files themselves).
const Edge kEdges[] = {
    {"progressive.jpg", "an Exif JPEG with only a progressive frame is not sized", true, 32, false},
    {"nomarker.jpg", "no end marker within width x height x 3: sized where the search gave up, + 2", true, 32, true},
    {"big.png", "a PNG of more than 20 MiB is not sized", true, 46, false},
    {"v4.bmp", "a bitmap with a 108-byte information header is no hit", false, 0, false},
    {"icon17.ico", "an icon directory of 17 entries is no hit", false, 0, false},
    {"ifd16.tif", "a little-endian TIFF with its IFD at 16 but no CR2 mark is a plain TIFF", true, 59, true},
    {"junk.gif", "junk before the image separator, within 512 bytes", true, 27, true},
    {"thumbed.jpg", "an Exif JPEG whose thumbnail starts on a sector boundary", true, 32, true},
    {"thumb.jpg", "... gives a second file: the thumbnail", true, 32, true},
};

// Counts leaf nodes depth first, descending into every folder, so a folder adds only the files
// beneath it and never itself.
size_t CountFiles(const CFileNode* node) {
  size_t n = 0;
  for (CFileNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) n += c->IsFolder() ? CountFiles(c) : 1;
  return n;
}

}  // namespace

TEST(ImageEdges, WhatIsCarvedAndShown) {
  QM_FIXTURE(image, "raw_edges");
  auto dir = qmtest::FixtureDir(image);
  std::map<std::string, ManifestLine> manifest;
  // Keyed by file name, so a manifest line repeating a name replaces the earlier one and the count
  // check below then fails.
  for (const ManifestLine& m : ReadManifest((dir / "manifest.txt").string())) manifest[m.name] = m;
  ASSERT_EQ(manifest.size(), std::size(kEdges));

  CDiskDev device(image);
  ASSERT_GT(device.GetSectorCount(), 0u);
  Carving carving;
  ASSERT_TRUE(carving.Run(&device));

  size_t shown = 0;
  for (const Edge& e : kEdges) {
    SCOPED_TRACE(std::string(e.name) + ": " + e.why);
    const ManifestLine& m = manifest.at(e.name);
    const CRawFileInfo* info = carving.set.Find(m.startSector);
    // A case expected to be no hit must leave no record at all at its sector, so its size and
    // shown flag go unchecked.
    if (!e.carved) {
      EXPECT_EQ(info, nullptr);
      continue;
    }
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->fileType, e.type);
    EXPECT_EQ(info->size, static_cast<uint64_t>(m.size));
    // Only carved cases reach this tally, and the tally is what the folder's file count must
    // match.
    if (e.shown) ++shown;
  }
  // The thumbnail and its photo carry their own bytes exactly.
  for (const char* name : {"thumbed.jpg", "thumb.jpg", "junk.gif"}) {
    const CRawFileInfo* info = carving.set.Find(manifest.at(name).startSector);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(CarvedBytes(&device, *info) == qmtest::ReadFileBytes((dir / "files" / name).string())) << name;
  }

  std::unique_ptr<CFileSystemNode> raw(BuildRawFolder(&device, &carving.iterator, nullptr, nullptr, false));
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(CountFiles(raw.get()), shown);
}
