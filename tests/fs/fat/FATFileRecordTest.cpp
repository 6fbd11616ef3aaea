// Directory entries to found-file records: long and short names, times,
// deleted state; and the decoding of short names.
#include <gtest/gtest.h>

#include "FatBytes.h"
#include "fs/FileTime.h"
#include "fs/fat/DosCodePage.h"
#include "fs/fat/DosDateTime.h"
#include "fs/fat/FATDirEntry.h"
#include "fs/fat/FATFileRecord.h"

namespace {

// Builds one record from a whole run of entries; the cases below expect null for a run holding
// only a long-name entry and for empty input.
std::unique_ptr<CFATFileProperties> Record(const std::vector<uint8_t>& bytes) {
  return CreateFileRecordFromEntries(ByteSpan(bytes.data(), bytes.size()));
}

}  // namespace

TEST(FATFileRecord, LongNamePartsJoinInReadingOrder) {
  EntryParams shortEntry;
  shortEntry.name11 = "THELON~1TXT";
  shortEntry.size = 5000;
  // On disk the last part comes first.
  const auto bytes = Concat({MakeLongNameEntry(0x43, u".txt"), MakeLongNameEntry(0x02, u"t crosses a c"),
                             MakeLongNameEntry(0x01, u"The long name"), MakeEntry(shortEntry)});
  // The ordinals are not checked: a misnumbered run still joins in disk order.
  auto r = Record(bytes);
  // Ordinal 0x43 is the last-part flag 0x40 plus sequence 3; the parts of 13, 13 and 4 characters
  // give the 30-character name checked below.
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::wstring(r->GetName()), L"The long namet crosses a c.txt");
  EXPECT_EQ(r->GetNameLength(), 30);
  EXPECT_EQ(r->GetSize(), 5000u);
  EXPECT_EQ(r->GetAttributes(), 0x20);
  EXPECT_EQ(r->GetState(), 0);
  // Every valid-field bit is set, and the parent cluster stays kNoCluster since the entries alone
  // carry none.
  EXPECT_EQ(r->GetValidFields(), 0xFFu);
  EXPECT_EQ(r->GetCheckState(), 0);
  EXPECT_EQ(r->GetMark(), 0);
  EXPECT_EQ(r->GetParentCluster(), kNoCluster);
}

TEST(FATFileRecord, FallsBackToTheShortName) {
  EntryParams e;
  e.name11 = "\xE5OTO    JPG";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::wstring name;
  };
  // A long name holding ? or /, or an empty one, is dropped for the short name; all cases share
  // the 0xE5 short entry, so each record is deleted and shows '#'. A surrogate pair outside the
  // BMP is kept, while an unpaired surrogate becomes U+FFFD.
  const Case cases[] = {
      {"no long name", MakeEntry(e), L"#OTO.JPG"},
      {"long name with ?", Concat({MakeLongNameEntry(0x41, u"ph?to.jpg"), MakeEntry(e)}), L"#OTO.JPG"},
      {"long name with /", Concat({MakeLongNameEntry(0x41, u"a/b.jpg"), MakeEntry(e)}), L"#OTO.JPG"},
      {"empty long name", Concat({MakeLongNameEntry(0x41, u""), MakeEntry(e)}), L"#OTO.JPG"},
      {"valid long name", Concat({MakeLongNameEntry(0x41, u"photo.jpg"), MakeEntry(e)}), L"photo.jpg"},
      {"name outside the BMP", Concat({MakeLongNameEntry(0x41, u"\U0001F600.jpg"), MakeEntry(e)}), L"\U0001F600.jpg"},
      {"unpaired surrogate", Concat({MakeLongNameEntry(0x41, u"a\xD800.jpg"), MakeEntry(e)}), L"a\uFFFD.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = Record(c.bytes);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::wstring(r->GetName()), c.name);
    EXPECT_EQ(r->GetState(), STATE_DELETED);
  }
  EXPECT_EQ(Record(MakeLongNameEntry(0x41, u"orphan")), nullptr);
  EXPECT_EQ(Record({}), nullptr);
}

TEST(FATFileRecord, DosTimesBecomeFileTimesWithoutZoneChange) {
  EntryParams e;
  // DOS dates count years from 1980 and times store seconds halved, so year 43 is 2023 and a count
  // of 15 is 30 seconds.
  e.crtDate = (43 << 9) | (6 << 5) | 15;                   // 2023-06-15
  e.crtTime = (10 << 11) | (20 << 5) | 15;                 // 10:20:30
  e.wrtDate = (44 << 9) | (2 << 5) | 29;                   // 2024-02-29
  e.wrtTime = (23 << 11) | (59 << 5) | 29;                 // 23:59:58
  e.accDate = (43 << 9) | (2 << 5) | 30;                   // 2023-02-30: no such day
  auto r = Record(MakeEntry(e));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetCreationTime(), FileTimeFromCalendar(2023, 6, 15, 10, 20, 30));
  EXPECT_EQ(r->GetModificationTime(), FileTimeFromCalendar(2024, 2, 29, 23, 59, 58));
  // February 30 does not exist, so the access time converts to 0.
  EXPECT_EQ(r->GetAccessTime(), 0u);
  EXPECT_EQ(r->GetValidFields() & 0x20, 0x20u) << "the time's bit stays set";
  // An all-zero date and time also give 0, the same value as an invalid one.
  EXPECT_EQ(FileTimeFromDosDateTime(0, 0), 0u);
  EXPECT_EQ(FileTimeFromDosDateTime((43 << 9) | (6 << 5) | 15, 30), 0u) << "60 seconds";
  EXPECT_EQ(FileTimeFromDosDateTime((43 << 9) | (6 << 5) | 15, 24 << 11), 0u);
}

// The code page is process-wide; the test ends by setting 437 again so later tests see the
// default.
TEST(FATFileRecord, ShortNamesUseTheChosenDosCodePage) {
  EntryParams e;
  e.name11 = "\x8E\x99" "BER   TXT";  // ÄÖBER in 437 and 850
  const auto bytes = MakeEntry(e);
  const CFATDirEntry entry{ByteSpan(bytes.data(), bytes.size())};
  EXPECT_EQ(GetShortNameCodePage(), 437);
  EXPECT_EQ(entry.FormatShortName(false), L"\u00C4\u00D6BER.TXT");
  EntryParams g;
  g.name11 = "\xD5\x95" "OTO   JPG";  // 437: ╒ò, 850: ıò, 866: ╒Х
  const auto gb = MakeEntry(g);
  const CFATDirEntry ge{ByteSpan(gb.data(), gb.size())};
  EXPECT_EQ(ge.FormatShortName(false), L"\u2552\u00F2OTO.JPG");
  ASSERT_TRUE(SetShortNameCodePage(850));
  EXPECT_EQ(ge.FormatShortName(false), L"\u0131\u00F2OTO.JPG");
  ASSERT_TRUE(SetShortNameCodePage(866));
  EXPECT_EQ(ge.FormatShortName(false), L"\u2552\u0425OTO.JPG");
  // An unsupported page is refused and the current one, 866, stays in force.
  EXPECT_FALSE(SetShortNameCodePage(932));
  EXPECT_EQ(GetShortNameCodePage(), 866);
  ASSERT_TRUE(SetShortNameCodePage(437));
}
