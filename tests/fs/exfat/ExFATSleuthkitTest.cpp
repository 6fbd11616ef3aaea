// Trees rebuilt from cards written by exfat-fuse agree with what The Sleuth
// Kit's fls lists for the same images: every path, folder or file, deleted
// or not, file sizes, and modification and creation times.
#include <gtest/gtest.h>

#include <ctime>
#include <iomanip>
#include <sstream>

#include "ExfatTreeHarness.h"
#include "TestSupport.h"
#include "storage/DiskDev.h"

using namespace exfattest;

namespace {

struct TskEntry {
  std::string path;
  bool directory = false;
  bool deleted = false;
  int64_t modified = 0;  // seconds since 1970
  int64_t created = 0;
  uint64_t size = 0;
};

int64_t ParseTskTime(const std::string& text) {
  std::tm tm{};
  std::istringstream in(text);
  in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
  return timegm(&tm);
}

// fls -r -p -l -z UTC lines: "r/r * 646:<TAB>path<TAB>mtime<TAB>atime<TAB>
// ctime<TAB>crtime<TAB>size<TAB>uid<TAB>gid"; the volume's own entries
// ($ names, the label) are left out.
std::vector<TskEntry> ListWithFls(const std::string& image) {
  std::string out;
  EXPECT_EQ(qmtest::RunCommand("fls -r -p -l -z UTC '" + image + "'", &out), 0);
  std::vector<TskEntry> list;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    if (cols.size() < 7 || cols[1].find('$') != std::string::npos ||
        cols[1].find("(Volume Label Entry)") != std::string::npos)
      continue;
    TskEntry e;
    e.directory = cols[0][2] == 'd';
    e.deleted = cols[0].find(" * ") != std::string::npos;
    e.path = cols[1];
    e.modified = ParseTskTime(cols[2]);
    e.created = ParseTskTime(cols[5]);
    e.size = std::stoull(cols[6]);
    list.push_back(e);
  }
  return list;
}

// Seconds since 1970 in the two-second steps The Sleuth Kit shows.
int64_t EvenSeconds(uint64_t fileTime) { return UnixFromFileTime(fileTime) / 2 * 2; }

}  // namespace

TEST(ExFATSleuthkit, TreesAgreeWithFls) {
  if (qmtest::RunCommand("command -v fls >/dev/null") != 0) GTEST_SKIP() << "The Sleuth Kit (fls) is not installed";
  for (const char* fixture : {"exfat_intact", "exfat_big", "exfat_deleted"}) {
    SCOPED_TRACE(fixture);
    std::string skip;
    const std::string image = qmtest::FixturePath(fixture, &skip);
    if (image.empty()) GTEST_SKIP() << skip;
    CDiskDev device(image);
    Scan scan = ScanImage(&device, false);
    ASSERT_TRUE(scan.Best());
    std::unique_ptr<CFileNode> root = BuildTree(scan, &device, scan.Best());
    ASSERT_TRUE(root);
    auto ours = Paths(root.get());

    const std::vector<TskEntry> tsk = ListWithFls(image);
    ASSERT_GE(tsk.size(), 8u);
    for (const TskEntry& e : tsk) {
      SCOPED_TRACE(e.path);
      const auto it = ours.find(e.path);
      ASSERT_NE(it, ours.end());
      const IFileProperties* r = it->second->GetRecord();
      EXPECT_EQ(r->IsDirectory(), e.directory);
      EXPECT_EQ((r->GetState() & STATE_DELETED) != 0, e.deleted);
      EXPECT_EQ(EvenSeconds(r->GetModificationTime()), e.modified);
      EXPECT_EQ(EvenSeconds(r->GetCreationTime()), e.created);
      if (!e.directory) {
        EXPECT_EQ(r->GetSize(), e.size);
      }
      ours.erase(it);
    }
    // And nothing more.
    for (const auto& [path, node] : ours) ADD_FAILURE() << "not listed by fls: " << path;
  }
}
