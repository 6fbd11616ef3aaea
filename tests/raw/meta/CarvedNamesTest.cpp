#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "../CarveHelper.h"
#include "TestSupport.h"
#include "app/WideText.h"
#include "fs/FileNode.h"
#include "fs/FileTime.h"
#include "raw/RAWFileProperties.h"
#include "raw/RawFolderBuilder.h"
#include "storage/DiskDev.h"

namespace {

struct Named {
  std::string path;  // below "Raw Files", type folders left out
  std::wstring carvedName;
  uint64_t captureTime = 0;
};

// Every carved file by its start sector.
void Collect(const CFileNode* node, const std::string& cameraFolder, std::map<uint64_t, Named>* out) {
  for (const CFileNode* c = node->GetFirstChild(); c; c = c->GetNextSibling()) {
    const auto* record = static_cast<const CRAWFileProperties*>(c->GetRecord());
    const std::string name = WideToUtf8(c->GetName());
    if (record->IsDirectory()) {
      Collect(c, name.size() == 8 && name.substr(3) == "CANON" ? name + "/" : cameraFolder, out);
      continue;
    }
    (*out)[record->GetDataRunList()->Runs().front().start] = {cameraFolder + name, record->GetCarvedName(),
                                                               record->GetCaptureTime()};
  }
}

}  // namespace

// A card with no file system: each carved file gets the name its metadata
// gives, and keeps its carved name beside it.
TEST(CarvedNames, EveryCarvedFileGetsTheNameItsMetadataGives) {
  QM_FIXTURE(image, "carved_names");
  CDiskDev device(image);
  Carving carving;
  ASSERT_TRUE(carving.Run(&device));
  std::unique_ptr<CFileSystemNode> raw(BuildRawFolder(&device, &carving.iterator, nullptr, nullptr, false));
  ASSERT_NE(raw, nullptr);
  std::map<uint64_t, Named> named;
  Collect(raw.get(), "", &named);

  std::ifstream expected(qmtest::FixtureDir(image) / "expected.txt");
  std::string line;
  int lines = 0;
  while (std::getline(expected, line)) {
    ++lines;
    const uint64_t sector = std::stoull(line.substr(0, line.find('|')));
    const std::string name = line.substr(line.find('|') + 1);
    auto it = named.find(sector);
    ASSERT_NE(it, named.end()) << "nothing carved at sector " << sector;
    if (name.empty()) {
      EXPECT_EQ(it->second.path.rfind("FILE", 0), 0u) << it->second.path;
      EXPECT_TRUE(it->second.carvedName.empty());
    } else {
      EXPECT_EQ(it->second.path, name) << "at sector " << sector;
      EXPECT_EQ(WideToUtf8(it->second.carvedName).rfind("FILE", 0), 0u) << name;
    }
  }
  EXPECT_EQ(lines, 14);
  EXPECT_EQ(named[200].captureTime, FileTimeFromCalendar(2021, 7, 14, 9, 30, 5));
  EXPECT_EQ(named[6200].captureTime, FileTimeFromCalendar(2022, 1, 2, 3, 4, 5));
  EXPECT_EQ(named[12200].captureTime, 0u) << "songs have no capture time";
  // The type folder whose only photo went to its camera's folder is gone;
  // the camera's folder sits beside the type folders.
  const CFileNode* camera = nullptr;
  for (const CFileNode* c = raw->GetFirstChild(); c; c = c->GetNextSibling()) {
    EXPECT_NE(c->GetFirstChild(), nullptr) << WideToUtf8(c->GetName());
    if (std::wstring(c->GetName()) == L"123CANON") camera = c;
  }
  ASSERT_NE(camera, nullptr);
}

// Without a device to read from, names stay the carved ones.
TEST(CarvedNames, WithoutTheDeviceNamesStayCarved) {
  QM_FIXTURE(image, "carved_names");
  CDiskDev device(image);
  Carving carving;
  ASSERT_TRUE(carving.Run(&device));
  RawFolderBuilder builder(&carving.iterator, nullptr, nullptr);
  std::unique_ptr<CFileSystemNode> raw(builder.Build());
  std::map<uint64_t, Named> named;
  Collect(raw.get(), "", &named);
  for (const auto& [sector, n] : named) EXPECT_EQ(n.path.rfind("FILE", 0), 0u) << n.path;
}
