// Records read from a volume written by ntfs-3g agree with what The Sleuth
// Kit (fls, istat) reports for the same image: record numbers, names,
// sizes, parents, deleted state and run lists.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "NtfsScanHarness.h"
#include "TestSupport.h"
#include "fs/ntfs/CommonFileRecordInfo.h"
#include "fs/ntfs/CreateFileProperties.h"
#include "fs/ntfs/FileRecordView.h"
#include "storage/DiskDev.h"

using namespace ntfstest;

namespace {

constexpr uint64_t kClusterBytes = 4096;

struct TskEntry {
  uint64_t number = 0;
  std::string path;
  bool directory = false;
  bool deleted = false;
  uint64_t size = 0;
};

// fls -r -p -l lines: "r/r * 82-128-2:<TAB>path<TAB>4 times<TAB>size<TAB>uid<TAB>gid".
std::vector<TskEntry> ListWithFls(const std::string& image) {
  std::string out;
  EXPECT_EQ(qmtest::RunCommand("fls -r -p -l '" + image + "'", &out), 0);
  std::vector<TskEntry> list;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    if (cols.size() < 7) continue;
    TskEntry e;
    e.directory = cols[0][2] == 'd';
    e.deleted = cols[0].find(" * ") != std::string::npos;
    size_t colon = cols[0].rfind(' ');
    e.number = std::stoull(cols[0].substr(colon + 1));
    e.path = cols[1];
    e.size = std::stoull(cols[6]);
    // System files, their streams and the $OrphanFiles folder fls invents.
    if (e.path.find('$') != std::string::npos) continue;
    list.push_back(e);
  }
  return list;
}

// The runs of the unnamed $DATA as istat -r prints them ("X" for sparse).
std::vector<DataRun> RunsWithIstat(const std::string& image, uint64_t number) {
  std::string out;
  EXPECT_EQ(qmtest::RunCommand("istat -r '" + image + "' " + std::to_string(number), &out), 0);
  std::vector<DataRun> runs;
  std::istringstream lines(out);
  std::string line;
  bool inData = false;
  while (std::getline(lines, line)) {
    if (line.rfind("Type: ", 0) == 0) {
      inData = line.rfind("Type: $DATA (128-", 0) == 0 && line.find("Name: N/A") != std::string::npos &&
               line.find("Non-Resident") != std::string::npos;
      continue;
    }
    size_t at = line.find("Starting address: ");
    if (!inData || at == std::string::npos) continue;
    std::string start = line.substr(at + 18, line.find(',') - at - 18);
    uint64_t length = std::stoull(line.substr(line.find("length: ") + 8));
    runs.push_back(DataRun{start == "X" ? kSparseRunStart : std::stoull(start), length});
  }
  return runs;
}

struct OurRecord {
  CCommonFileRecordInfo info;
  uint64_t parent = kUnknownRecord;
};

}  // namespace

TEST(NtfsSleuthkit, RecordsAgreeWithFlsAndIstat) {
  if (qmtest::RunCommand("command -v fls >/dev/null && command -v istat >/dev/null") != 0) {
    GTEST_SKIP() << "The Sleuth Kit (fls, istat) is not installed";
  }
  QM_FIXTURE(image, "ntfs_healthy");
  CDiskDev device(image);
  device.GetSectorCount();
  CNTFSSearchController engine;
  RunSweep(engine, &device);

  // Every record the sweep located, by its number.
  std::map<uint64_t, OurRecord> ours;
  for (const FileRecordRun& run : engine.RecordStreams()) {
    for (uint64_t i = 0; i < run.count; ++i) {
      uint64_t sector = run.firstSector + 2 * i;
      std::vector<uint8_t> bytes(1024);
      ASSERT_TRUE(device.ReadSectors(bytes.data(), sector, 2));
      FileRecordView view(bytes.data(), bytes.size(), sector, &device);
      OurRecord r;
      ASSERT_TRUE(ReadRecordInfo(view, &r.info));
      r.info.properties = CreateFileProperties(view, &r.parent);
      // The mirror's copies of records 0 to 3 come second; keep the first.
      if (r.info.properties) ours.emplace(r.info.recordNumber, std::move(r));
    }
  }

  std::vector<TskEntry> tsk = ListWithFls(image);
  ASSERT_GT(tsk.size(), 60u);
  std::map<std::string, uint64_t> numberOfPath;
  for (const TskEntry& e : tsk) numberOfPath[e.path] = e.number;
  size_t deleted = 0, withRuns = 0;
  for (const TskEntry& e : tsk) {
    SCOPED_TRACE(e.path);
    auto it = ours.find(e.number);
    ASSERT_NE(it, ours.end());
    const CNTFSFileProperties& file = *it->second.info.properties;
    std::string name = e.path.substr(e.path.rfind('/') == std::string::npos ? 0 : e.path.rfind('/') + 1);
    EXPECT_EQ(file.GetName(), std::wstring(name.begin(), name.end()));
    EXPECT_EQ(file.IsDirectory(), e.directory);
    EXPECT_EQ((file.GetState() & STATE_DELETED) != 0, e.deleted);
    deleted += e.deleted;
    size_t slash = e.path.rfind('/');
    uint64_t parent = slash == std::string::npos ? 5 : numberOfPath.at(e.path.substr(0, slash));
    EXPECT_EQ(it->second.parent, parent);
    if (e.directory) continue;
    EXPECT_EQ(file.GetSize(), e.size);
    std::vector<DataRun> expected = RunsWithIstat(image, e.number);
    IDataRunList* runs = file.GetDataRunList();
    ASSERT_TRUE(runs);
    if (expected.empty()) {
      EXPECT_TRUE(runs->IsResident());
      continue;
    }
    ++withRuns;
    // istat cuts the list at the file's last cluster; the run list itself
    // may go on to the end of a compression unit.
    std::vector<DataRun> cut;
    uint64_t left = (file.GetSize() + kClusterBytes - 1) / kClusterBytes;
    for (DataRun r : runs->Runs()) {
      if (left == 0) break;
      r.count = std::min(r.count, left);
      left -= r.count;
      cut.push_back(r);
    }
    ASSERT_EQ(cut.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(cut[i].start, expected[i].start) << i;
      EXPECT_EQ(cut[i].count, expected[i].count) << i;
    }
  }
  EXPECT_EQ(deleted, 4u);
  EXPECT_GE(withRuns, 8u);
}
