// Real files whose end only a walk of their structure tells (tar, MP3, ZIP
// and the documents stored as ZIP, gzip, transport streams, HEIC and AVIF,
// camera raw files of each maker) laid into an image at sector boundaries:
// the signature engine carves each one, typed, with exactly its bytes, and
// nothing inside them as a file of its own.
#include <gtest/gtest.h>

#include <map>

#include "CarveHelper.h"
#include "CarveProbe.h"
#include "TestSupport.h"
#include "fs/FileNode.h"
#include "raw/FileTypeTable.h"
#include "raw/RawFolderBuilder.h"
#include "storage/DiskDev.h"

namespace {

using qmtest::ManifestEntry;

std::map<std::wstring, std::vector<std::wstring>> FilesByFolder(const CFileNode* root) {
  std::map<std::wstring, std::vector<std::wstring>> folders;
  for (CFileNode* folder = root->GetFirstChild(); folder; folder = folder->GetNextSibling()) {
    for (CFileNode* file = folder->GetFirstChild(); file; file = file->GetNextSibling()) {
      folders[folder->GetName()].push_back(file->GetName());
    }
  }
  return folders;
}

TEST(WalkedFiles, EachIsCarvedWholeTypedAndAlone) {
  QM_FIXTURE(image, "carving_walks");
  const auto dir = qmtest::FixtureDir(image);
  std::vector<ManifestEntry> entries = qmtest::ReadManifest((dir / "manifest.txt").string());
  ASSERT_GE(entries.size(), 29u);

  CDiskDev device(image);
  ASSERT_GT(device.GetSectorCount(), 0u);
  Carving carving;
  ASSERT_TRUE(carving.Run(&device));

  for (const ManifestEntry& e : entries) {
    SCOPED_TRACE(e.name);
    const CRawFileInfo* info = carving.set.Find(e.startSector);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->fileType, e.type);
    EXPECT_EQ(info->size, e.length);
    EXPECT_TRUE(CarvedBytes(&device, *info) == qmtest::ReadFileBytes((dir / e.name).string()));
    // Member headers, packets and boxes inside the file start no file.
    const uint64_t end = e.startSector + (e.length + 511) / 512;
    for (const auto& [sector, other] : carving.set.Records()) {
      if (sector > e.startSector && sector < end) ADD_FAILURE() << "a file carved at sector " << sector;
    }
  }
  EXPECT_EQ(carving.set.Size(), entries.size());
}

TEST(WalkedFiles, NewTypesAreListedUnderTheirOwnFolderAndExtension) {
  QM_FIXTURE(image, "carving_walks");
  CDiskDev device(image);
  Carving carving;
  ASSERT_TRUE(carving.Run(&device));
  std::unique_ptr<CFileSystemNode> raw(BuildRawFolder(&device, &carving.iterator, nullptr, nullptr, false));
  ASSERT_NE(raw, nullptr);
  auto folders = FilesByFolder(raw.get());

  const CFileTypeTable& table = GetFileTypeTable();
  struct Expect {
    int32_t type;
    const wchar_t* firstFile;
  } expected[] = {
      {88, L"FILE001.DOCX"}, {87, L"FILE001.XLSX"}, {98, L"FILE001.PPTX"}, {99, L"FILE001.ODT"},
      {100, L"FILE001.EPUB"}, {101, L"FILE001.JAR"}, {102, L"FILE001.APK"}, {103, L"FILE001.TS"},
      {104, L"FILE001.MTS"},  {94, L"FILE001.PEF"},  {95, L"FILE001.ORF"},
      {93, L"2023-11-14 22-13-20 NIKON D700.nef"},  // named from the capture time and camera in its Exif
      {96, L"FILE001.RW2"},   {97, L"FILE001.RAF"},  {92, L"FILE001.CR3"},  {70, L"FILE001.DNG"},
      {69, L"FILE001.CR2"},   {72, L"FILE001.SR2"},  {71, L"FILE001.ARW"},
  };
  for (const Expect& x : expected) {
    SCOPED_TRACE(x.type);
    auto it = folders.find(table.DisplayName(x.type));
    ASSERT_NE(it, folders.end());
    EXPECT_EQ(it->second, std::vector<std::wstring>{x.firstFile});
  }
  EXPECT_EQ(folders[table.DisplayName(58)].size(), 2u);   // tar: one file per archive
  EXPECT_EQ(folders[table.DisplayName(67)].size(), 4u);   // plain ZIP archives
  EXPECT_EQ(folders[table.DisplayName(40)].size(), 3u);   // MP3
}

}  // namespace
