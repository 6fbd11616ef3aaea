// The report archive writer, checked by Info-ZIP's own tools (unzip -t,
// unzip -p, zipinfo -v) and by reading the headers' bytes: methods, version
// fields, DOS times, the "UT" extra fields with their years held, replacing
// an old archive, and files that cannot be added.
#include "report/ZipWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// Reads little-endian, as the ZIP format stores its fields. at() throws on a read past the end, so
// a truncated archive fails the test instead of reading beyond the buffer.
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) { return uint32_t{Le16(b, at)} | (uint32_t{Le16(b, at + 2)} << 16); }

// One entry as the archive's bytes hold it.
struct RawEntry {
  std::string name;
  uint16_t madeBy = 0;
  uint16_t needed = 0;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
  uint32_t packedSize = 0;
  uint32_t size = 0;
  std::vector<uint8_t> centralExtra;
  std::vector<uint8_t> localExtra;
};

// Walks the central directory from the end record; fails the test on a
// structure that does not hold together.
std::vector<RawEntry> ReadEntries(const std::string& path) {
  const std::vector<uint8_t> b = qmtest::ReadFileBytes(path);
  std::vector<RawEntry> entries;
  // The end-of-central-directory record, signature 0x06054b50, is looked for only in the last 22
  // bytes, so an archive comment after it would make this check fail.
  if (b.size() < 22 || Le32(b, b.size() - 22) != 0x06054b50) {
    ADD_FAILURE() << "no end record";
    return entries;
  }
  const size_t end = b.size() - 22;
  // Offsets 10, 12 and 16 of the end record hold the total entry count, the directory's size and
  // the directory's start.
  const uint16_t count = Le16(b, end + 10);
  size_t at = Le32(b, end + 16);
  EXPECT_EQ(at + Le32(b, end + 12), end) << "the directory ends where the end record starts";
  // Each central header is 46 fixed bytes followed by the name, extra field and comment, whose
  // lengths sit at offsets 28, 30 and 32. Offset 42 points back to the entry's local header.
  for (uint16_t i = 0; i < count; ++i) {
    EXPECT_EQ(Le32(b, at), 0x02014b50u);
    RawEntry e;
    e.madeBy = Le16(b, at + 4);
    e.needed = Le16(b, at + 6);
    e.flags = Le16(b, at + 8);
    e.method = Le16(b, at + 10);
    e.dosTime = Le16(b, at + 12);
    e.dosDate = Le16(b, at + 14);
    e.packedSize = Le32(b, at + 20);
    e.size = Le32(b, at + 24);
    const uint16_t nameLen = Le16(b, at + 28);
    const uint16_t extraLen = Le16(b, at + 30);
    const uint16_t commentLen = Le16(b, at + 32);
    const uint32_t local = Le32(b, at + 42);
    e.name.assign(b.begin() + static_cast<ptrdiff_t>(at + 46), b.begin() + static_cast<ptrdiff_t>(at + 46 + nameLen));
    e.centralExtra.assign(b.begin() + static_cast<ptrdiff_t>(at + 46 + nameLen),
                          b.begin() + static_cast<ptrdiff_t>(at + 46 + nameLen + extraLen));
    at += 46 + nameLen + extraLen + commentLen;

    // The local header (30 fixed bytes, name and extra lengths at 26 and 28) must repeat the
    // version needed, method, DOS time and date, and the name. Its extra field is kept apart
    // because it differs from the central one.
    EXPECT_EQ(Le32(b, local), 0x04034b50u);
    EXPECT_EQ(Le16(b, local + 4), e.needed);
    EXPECT_EQ(Le16(b, local + 8), e.method);
    EXPECT_EQ(Le16(b, local + 10), e.dosTime);
    EXPECT_EQ(Le16(b, local + 12), e.dosDate);
    const uint16_t localNameLen = Le16(b, local + 26);
    const uint16_t localExtraLen = Le16(b, local + 28);
    EXPECT_EQ(std::string(b.begin() + static_cast<ptrdiff_t>(local + 30),
                          b.begin() + static_cast<ptrdiff_t>(local + 30 + localNameLen)),
              e.name);
    e.localExtra.assign(b.begin() + static_cast<ptrdiff_t>(local + 30 + localNameLen),
                        b.begin() + static_cast<ptrdiff_t>(local + 30 + localNameLen + localExtraLen));
    entries.push_back(e);
  }
  return entries;
}

// Merges standard error into the output, so messages from unzip and zipinfo appear in failure
// text. The exit status goes to rc only when rc is given.
std::string Shell(const std::string& command, int* rc = nullptr) {
  std::string out;
  int status = qmtest::RunCommand(command + " 2>&1", &out);
  if (rc) *rc = status;
  return out;
}

// utimensat takes the access time first and the modification time second, and flag 0 follows a
// link at the path.
void SetTimes(const std::string& path, time_t modified, time_t accessed) {
  struct timespec times[2] = {{accessed, 0}, {modified, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// timegm reads the fields as UTC, and years before 1970 give negative times, as the 1960 case
// needs.
time_t Utc(int year, int month, int day, int hour, int minute, int second) {
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return ::timegm(&tm);
}

// Packs the hour into bits 11 to 15, the minute into 5 to 10 and the halved seconds into 0 to 4,
// while the date holds years since 1980 in bits 9 to 15. For 13:20:31 the seconds field is 15,
// which reads back as 30.
uint16_t DosTime(int hour, int minute, int second) { return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2)); }
uint16_t DosDate(int year, int month, int day) { return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day); }

// Local time three hours ahead of UTC without daylight saving, so that the
// DOS time (local) and the UT field (UTC) cannot be mixed up unnoticed.
class ZipWriterTest : public ::testing::Test {
protected:
  // Saves any TZ value so TearDown can restore it or unset it. tzset makes the C library take the
  // new zone at once.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    if (tz) oldTz_ = tz;
    hadTz_ = tz != nullptr;
    ::setenv("TZ", "QMT-3", 1);
    ::tzset();
  }
  void TearDown() override {
    if (hadTz_) {
      ::setenv("TZ", oldTz_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

  std::string File(const std::string& name, const std::string& content) {
    const std::string path = dir_.str() + "/" + name;
    qmtest::WriteFileBytes(path, std::vector<uint8_t>(content.begin(), content.end()));
    return path;
  }
  std::string Zip() const { return dir_.str() + "/quillmark.zip"; }

  qmtest::TempDir dir_;

private:
  std::string oldTz_;
  bool hadTz_ = false;
};

// Repetitive lines deflate well, and 3,000 of them are enough for the under-a-fifth check at the
// end of the first test.
std::string LogText(size_t lines) {
  std::string text;
  for (size_t i = 0; i < lines; ++i) text += "Scan block " + std::to_string(i) + " read and searched.\r\n";
  return text;
}

// Bytes that do not compress, spanning several of the writer's chunks.
std::string NoiseBytes(size_t size) {
  std::string s(size, '\0');
  // Xorshift with a fixed seed gives the same bytes on every run.
  uint32_t x = 2463534242u;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

TEST_F(ZipWriterTest, EntriesAreDeflatedOrStoredByNameAndReadBackWhole) {
  struct Case {
    std::string source;
    std::string entry;
    std::string stored;  // the name as the archive holds it
    std::string content;
    uint16_t method;
  };
  // Method 8 is deflate and 0 is stored. Names with an archive or compressed extension are stored
  // whatever their case, and the rest are deflated, even an empty file. The backslash in sub\b.gz
  // is expected back as a forward slash.
  const std::vector<Case> cases = {
      {"vtxlog.log", "vtxlog.log", "vtxlog.log", LogText(3000), 8},
      {"vtxdump0.dmp", "vtxdump0.dmp", "vtxdump0.dmp", NoiseBytes(200000), 8},
      {"empty.txt", "empty.txt", "empty.txt", "", 8},
      {"old.TGZ", "old.TGZ", "old.TGZ", NoiseBytes(5000), 0},
      {"pack.zip", "pack.zip", "pack.zip", "PK\x03\x04 not really", 0},
      {"a.Z", "a.Z", "a.Z", "compressed", 0},
      {"b.gz", "sub\\b.gz", "sub/b.gz", "gz data", 0},
  };
  CZipWriter zip;
  ASSERT_TRUE(zip.Create(Zip()));
  for (const Case& c : cases) EXPECT_TRUE(zip.AddFile(File(c.source, c.content), c.entry)) << c.entry;
  ASSERT_TRUE(zip.Close());

  int rc = -1;
  const std::string tested = Shell("unzip -t " + Zip(), &rc);
  EXPECT_EQ(rc, 0) << tested;
  EXPECT_NE(tested.find("No errors detected"), std::string::npos) << tested;

  const std::vector<RawEntry> entries = ReadEntries(Zip());
  ASSERT_EQ(entries.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].entry);
    EXPECT_EQ(entries[i].name, cases[i].stored);
    EXPECT_EQ(entries[i].method, cases[i].method);
    // 0x0B17 holds host 11 in the high byte and 23 in the low one, which zipinfo prints below as
    // NTFS and version 2.3. Needed version 20 reads as 2.0, and zero flags mean no data descriptor
    // and no encryption.
    EXPECT_EQ(entries[i].madeBy, 0x0B17);
    EXPECT_EQ(entries[i].needed, 20);
    EXPECT_EQ(entries[i].flags, 0);
    EXPECT_EQ(entries[i].size, cases[i].content.size());
    // Stored entries must have equal packed and unpacked sizes, while for deflated ones only the
    // log's ratio is checked.
    if (cases[i].method == 0) {
      EXPECT_EQ(entries[i].packedSize, entries[i].size);
    }
    // unzip -p writes the entry's bytes to standard output, so this compares the extracted entry
    // byte for byte.
    EXPECT_EQ(Shell("unzip -p " + Zip() + " '" + cases[i].stored + "'"), cases[i].content);
  }
  EXPECT_LT(entries[0].packedSize, entries[0].size / 5) << "the log is compressed";

  const std::string info = Shell("zipinfo -v " + Zip(), &rc);
  EXPECT_EQ(rc, 0) << info;
  EXPECT_NE(info.find("compression method:                             deflated"), std::string::npos) << info;
  EXPECT_NE(info.find("compression method:                             none (stored)"), std::string::npos);
  EXPECT_NE(info.find("file system or operating system of origin:      NTFS"), std::string::npos);
  EXPECT_NE(info.find("version of encoding software:                   2.3"), std::string::npos);
  EXPECT_NE(info.find("minimum software version required to extract:   2.0"), std::string::npos);
}

TEST_F(ZipWriterTest, TimesAreDosLocalTimeAndUnixTimesWithTheirYearsHeld) {
  struct Case {
    const char* name;
    time_t modified;
    time_t accessed;
    uint16_t dosTime;
    uint16_t dosDate;
    uint32_t heldModified;  // UT field: modification time
    uint32_t heldAccessed;
    const char* zipinfoUt;  // zipinfo's reading of the UT modification time in UTC
  };
  // 10:20:31 UTC is 13:20:31 local, stored in DOS as 13:20:30. 1960 is before DOS's 1980, so its
  // DOS fields become 1980-01-01 00:00, while the UT field raises the year to 1970 and keeps
  // month, day and time; the 1965 access time becomes 1970-01-01. 2050 still fits DOS, but its UT
  // times are held to 2037 with month, day and time kept.
  const Case cases[] = {
      {"now.log", Utc(2021, 3, 4, 10, 20, 31), Utc(2022, 1, 2, 3, 4, 5), DosTime(13, 20, 30), DosDate(2021, 3, 4),
       static_cast<uint32_t>(Utc(2021, 3, 4, 10, 20, 31)), static_cast<uint32_t>(Utc(2022, 1, 2, 3, 4, 5)),
       "2021 Mar 4 10:20:31 UTC"},
      {"old.log", Utc(1960, 6, 15, 12, 0, 0), Utc(1965, 1, 1, 0, 0, 0), DosTime(0, 0, 0), DosDate(1980, 1, 1),
       static_cast<uint32_t>(Utc(1970, 6, 15, 12, 0, 0)), static_cast<uint32_t>(Utc(1970, 1, 1, 0, 0, 0)),
       "1970 Jun 15 12:00:00 UTC"},
      {"future.log", Utc(2050, 7, 1, 8, 30, 0), Utc(2040, 2, 3, 4, 5, 6), DosTime(11, 30, 0), DosDate(2050, 7, 1),
       static_cast<uint32_t>(Utc(2037, 7, 1, 8, 30, 0)), static_cast<uint32_t>(Utc(2037, 2, 3, 4, 5, 6)),
       "2037 Jul 1 08:30:00 UTC"},
  };
  CZipWriter zip;
  ASSERT_TRUE(zip.Create(Zip()));
  for (const Case& c : cases) {
    const std::string path = File(c.name, "some text\r\n");
    SetTimes(path, c.modified, c.accessed);
    ASSERT_TRUE(zip.AddFile(path, c.name));
  }
  ASSERT_TRUE(zip.Close());

  const std::vector<RawEntry> entries = ReadEntries(Zip());
  ASSERT_EQ(entries.size(), std::size(cases));
  for (size_t i = 0; i < entries.size(); ++i) {
    const Case& c = cases[i];
    const RawEntry& e = entries[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(e.dosTime, c.dosTime);
    EXPECT_EQ(e.dosDate, c.dosDate);
    // Local: ID 0x5455, 13 bytes, flags 7, modification, access, creation.
    ASSERT_EQ(e.localExtra.size(), 17u);
    EXPECT_EQ(Le16(e.localExtra, 0), 0x5455);
    EXPECT_EQ(Le16(e.localExtra, 2), 13);
    EXPECT_EQ(e.localExtra[4], 7);
    EXPECT_EQ(Le32(e.localExtra, 5), c.heldModified);
    EXPECT_EQ(Le32(e.localExtra, 9), c.heldAccessed);
    // The test never sets the creation time, so it is only checked to lie within the held range of
    // 1970 to the end of 2037.
    const uint32_t created = Le32(e.localExtra, 13);
    EXPECT_GE(created, static_cast<uint32_t>(Utc(1970, 1, 1, 0, 0, 0)));
    EXPECT_LE(created, static_cast<uint32_t>(Utc(2037, 12, 31, 23, 59, 59)));
    // Central: the same flags, the modification time only.
    ASSERT_EQ(e.centralExtra.size(), 9u);
    EXPECT_EQ(Le16(e.centralExtra, 0), 0x5455);
    EXPECT_EQ(Le16(e.centralExtra, 2), 5);
    EXPECT_EQ(e.centralExtra[4], 7);
    EXPECT_EQ(Le32(e.centralExtra, 5), c.heldModified);

    // TZ=UTC makes zipinfo print the UT time in UTC, matching zipinfoUt whatever zone the fixture
    // has set.
    const std::string info = Shell("TZ=UTC zipinfo -v " + Zip() + " " + c.name);
    EXPECT_NE(info.find("file last modified on (UT extra field modtime): " + std::string(c.zipinfoUt)),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("The local extra field has UTC/GMT modification/access/creation times."), std::string::npos)
        << info;
  }
}

TEST_F(ZipWriterTest, AFileThatCannotBeAddedLeavesTheArchiveAsItWas) {
  const std::string log = File("vtxlog.log", LogText(10));
  ASSERT_EQ(::symlink(log.c_str(), (dir_.str() + "/link.log").c_str()), 0);
  ::mkdir((dir_.str() + "/folder").c_str(), 0755);
  CZipWriter zip;
  EXPECT_FALSE(zip.AddFile(log, "vtxlog.log")) << "no archive yet";
  ASSERT_TRUE(zip.Create(Zip()));
  EXPECT_TRUE(zip.AddFile(log, "vtxlog.log"));
  EXPECT_FALSE(zip.AddFile(dir_.str() + "/missing.dmp", "missing.dmp"));
  EXPECT_FALSE(zip.AddFile(dir_.str() + "/link.log", "link.log")) << "a link is not followed";
  EXPECT_FALSE(zip.AddFile(dir_.str() + "/folder", "folder"));
  // An empty entry name is refused like the missing file, the link and the folder. Afterwards
  // unzip -t still passes and only the first file is listed.
  EXPECT_FALSE(zip.AddFile(log, ""));
  ASSERT_TRUE(zip.Close());

  int rc = -1;
  EXPECT_EQ((Shell("unzip -t " + Zip(), &rc), rc), 0);
  const std::vector<RawEntry> entries = ReadEntries(Zip());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "vtxlog.log");
}

TEST_F(ZipWriterTest, CreateReplacesAnOldArchiveButNeverWritesThroughALink) {
  const std::string log = File("vtxlog.log", LogText(10));
  const std::string precious = File("precious.txt", "keep me");
  // A regular file already at the archive's path is replaced by a fresh archive holding just the
  // one entry.
  File("quillmark.zip", "an older report");
  {
    CZipWriter zip;
    ASSERT_TRUE(zip.Create(Zip()));
    ASSERT_TRUE(zip.AddFile(log, "vtxlog.log"));
    ASSERT_TRUE(zip.Close());
  }
  EXPECT_EQ(ReadEntries(Zip()).size(), 1u);

  ASSERT_EQ(::unlink(Zip().c_str()), 0);
  // With a symbolic link at the archive's path, Create must put a new regular file there and not
  // write through the link. The link's target keeps "keep me", and lstat, which does not follow
  // links, sees a regular file.
  ASSERT_EQ(::symlink(precious.c_str(), Zip().c_str()), 0);
  CZipWriter zip;
  ASSERT_TRUE(zip.Create(Zip()));
  ASSERT_TRUE(zip.AddFile(log, "vtxlog.log"));
  ASSERT_TRUE(zip.Close());
  EXPECT_EQ(Shell("cat " + precious), "keep me");
  struct stat st {};
  ASSERT_EQ(::lstat(Zip().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(ZipWriterNames, CompressedTypesAreStored) {
  // Extensions match in any case, while a bare zip or Z with no dot and longer extensions such as
  // .zipx or .gzip are not stored.
  for (const char* name : {"a.Z", "a.z", "b.zip", "B.ZIP", "c.zoo", "d.arc", "e.LZH", "f.arj", "g.gz", "h.Tgz"})
    EXPECT_TRUE(CZipWriter::IsStoredName(name)) << name;
  for (const char* name : {"vtxlog.log", "vtxdump0.dmp", "zip", "a.zipx", "a.gzip", "a.tar", "Z"})
    EXPECT_FALSE(CZipWriter::IsStoredName(name)) << name;
}

}  // namespace
