// A card with no file system holding one file of each format that phones,
// drones, action cameras, audio recorders and design work leave (WebP,
// broadcast and RF64 WAV, Ogg of every codec, FLAC, AIFF, live Matroska,
// PSB, XZ, Zstandard, ISO 9660, ELF, PE and Mach-O, FIT, property lists, JPEG of
// several pictures, stereo JPEG, JPEG with its XMP over several segments,
// and text: XML, SVG, JSON, SubRip and WebVTT), with
// random bytes between them: a scan carves each with its type and exactly
// its bytes, and lists it under its extension.
#include <gtest/gtest.h>

#include <map>

#include "CarveHelper.h"
#include "CarveProbe.h"
#include "TestSupport.h"
#include "fs/FileTypeCode.h"
#include "raw/FileTypeTable.h"
#include "storage/DiskDev.h"

namespace {

using qmtest::ManifestEntry;

TEST(FormatsCard, EachFileIsCarvedWholeWithItsTypeAndExtension) {
  QM_FIXTURE(image, "formats_card");
  const auto dir = qmtest::FixtureDir(image);
  const std::vector<ManifestEntry> entries = qmtest::ReadManifest((dir / "manifest.txt").string());
  ASSERT_EQ(entries.size(), 35u);

  CDiskDev device(image);
  ASSERT_GT(device.GetSectorCount(), 0u);
  Carving carving;
  ASSERT_TRUE(carving.Run(&device));

  // The extension each type is saved and filtered under.
  const std::map<int32_t, std::wstring> extensions = {
      {qm::FILE_TYPE_WEBP, L"WEBP"}, {qm::FILE_TYPE_PSD, L"PSD"},    {qm::FILE_TYPE_PSB, L"PSB"},
      {qm::FILE_TYPE_WAV, L"WAV"},   {qm::FILE_TYPE_OGG, L"OGG"},    {qm::FILE_TYPE_OPUS, L"OPUS"},
      {qm::FILE_TYPE_OGM, L"OGM"},   {qm::FILE_TYPE_FLAC, L"FLAC"},  {qm::FILE_TYPE_AIF, L"AIF"},
      {qm::FILE_TYPE_MKV, L"MKV"},   {qm::FILE_TYPE_WEBM, L"WEBM"},  {qm::FILE_TYPE_XZ, L"XZ"},
      {qm::FILE_TYPE_ZST, L"ZST"},   {qm::FILE_TYPE_ISO, L"ISO"},    {qm::FILE_TYPE_ELF, L"ELF"},
      {qm::FILE_TYPE_EXE, L"EXE"},   {qm::FILE_TYPE_FIT, L"FIT"},    {qm::FILE_TYPE_PLIST, L"PLIST"},
      {qm::FILE_TYPE_MPO, L"MPO"},   {qm::FILE_TYPE_JPS, L"JPS"},    {qm::FILE_TYPE_JPG, L"JPG"},
      {qm::FILE_TYPE_XML, L"XML"},   {qm::FILE_TYPE_SVG, L"SVG"},    {qm::FILE_TYPE_JSON, L"JSON"},
      {qm::FILE_TYPE_SRT, L"SRT"},   {qm::FILE_TYPE_VTT, L"VTT"},    {qm::FILE_TYPE_MACHO, L"MACHO"},
  };
  const CFileTypeTable& table = GetFileTypeTable();
  for (const ManifestEntry& e : entries) {
    SCOPED_TRACE(e.name);
    const CRawFileInfo* info = carving.set.Find(e.startSector);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->fileType, e.type);
    EXPECT_EQ(info->size, e.length);
    EXPECT_FALSE(info->cut);
    EXPECT_TRUE(CarvedBytes(&device, *info) == qmtest::ReadFileBytes((dir / e.name).string()));
    ASSERT_EQ(extensions.count(e.type), 1u);
    EXPECT_EQ(table.CodeFromExtension(extensions.at(e.type)), e.type);
  }
}

}  // namespace
