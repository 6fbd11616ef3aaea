/*
 * Checks command-line parsing in two ways: a table of argument lists, each expected to pass or
 * fail with a given piece of error text, and direct calls to the date, size and extension-list
 * helpers. Each list goes through a local helper that builds an argv the way a shell would, so
 * ParseCommandLine sees the same shape it gets in the real program.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/Selection.h"
#include "fs/FileTime.h"

namespace {

// Takes args by value so that the char pointers taken from its strings stay valid for the whole
// call; the program name is put first as argv[0], and argc is passed separately, so no terminating
// null pointer is added.
bool Parse(std::vector<std::string> args, CliOptions* out, std::string* error) {
  args.insert(args.begin(), "quillmark-recover");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, error);
}

}  // namespace

TEST(CliOptions, CommandsOptionsAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string errorPart;
  };
  const Case cases[] = {
      {{}, false, "a command is needed"},
      {{"--help"}, true, ""},
      {{"frobnicate"}, false, "unknown command"},
      {{"scan"}, false, "needs a SOURCE"},
      {{"scan", "card.img", "--list", "--json", "out.json"}, true, ""},
      {{"scan", "card.img", "--json"}, false, "--json needs a value"},
      {{"scan", "card.img", "--to", "x"}, false, "unknown option \"--to\""},
      {{"recover", "card.img"}, false, "needs --to DIR"},
      {{"recover", "card.img", "--to", "out", "--since", "2021-13-01"}, false, "not a date"},
      {{"recover", "card.img", "--to", "out", "--min-size", "12X"}, false, "not a size"},
      {{"recover", "card.img", "extra", "--to", "out"}, false, "unexpected argument"},
      {{"devices", "card.img"}, false, "unexpected argument"},
      {{"recover", "/dev/sdb", "--to", "out", "--name", "IMG_*", "--type", "jpg,mov", "--deleted-only", "--raw-only",
        "--since", "2021-06-01", "--until", "2021-06-30 18:00", "--min-size", "1K", "--max-size", "2M", "--force"},
       true, ""},
      {{"scan", "card.img", "--save", "card.qms", "--list"}, true, ""},
      {{"scan", "--session", "card.qms", "--list"}, true, ""},
      {{"recover", "--session", "card.qms", "--source", "/dev/sdc", "--to", "out", "--force"}, true, ""},
      {{"scan", "card.img", "--session", "card.qms"}, false, "either a SOURCE to scan or --session"},
      {{"scan", "--session", "card.qms", "--save", "b.qms"}, false, "--save needs a SOURCE"},
      {{"recover", "card.img", "--source", "/dev/sdc", "--to", "out"}, false, "goes with --session"},
      {{"recover", "card.img", "--to", "out", "--save", "card.qms"}, false, "unknown option \"--save\""},
      {{"recover", "--session", "card.qms"}, false, "needs --to DIR"},
      {{"recover", "card.img", "--to", "out", "--sort-by", "size"}, false, "--sort-by: \"size\""},
      {{"scan", "card.img", "--sort-by", "date"}, false, "unknown option \"--sort-by\""},
  };
  // For cases that should pass, errorPart is empty, and find of an empty string returns 0, so the
  // second check holds whatever the error holds.
  for (const Case& c : cases) {
    CliOptions o;
    std::string error;
    EXPECT_EQ(Parse(c.args, &o, &error), c.ok) << ::testing::PrintToString(c.args) << ": " << error;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
  }
  CliOptions o;
  std::string error;
  // cases[12] is the long recover line with every filter; reordering the table changes which case
  // is read back here.
  ASSERT_TRUE(Parse(cases[12].args, &o, &error));
  EXPECT_EQ(o.command, "recover");
  EXPECT_EQ(o.source, "/dev/sdb");
  EXPECT_EQ(o.target, "out");
  EXPECT_TRUE(o.deletedOnly && o.rawOnly && o.force);
  EXPECT_EQ(*o.since, FileTimeFromCalendar(2021, 6, 1, 0, 0, 0));
  EXPECT_EQ(*o.until, FileTimeFromCalendar(2021, 6, 30, 18, 0, 0));
  // Size suffixes are binary multiples: 1K is 1024 bytes and 2M is 2 << 20 = 2,097,152 bytes.
  EXPECT_EQ(*o.minSize, 1024u);
  EXPECT_EQ(*o.maxSize, 2u << 20);
  EXPECT_FALSE(o.sortByDate);
  CliOptions byDate, byType;
  ASSERT_TRUE(Parse({"recover", "card.img", "--to", "out", "--sort-by", "date"}, &byDate, &error)) << error;
  EXPECT_TRUE(byDate.sortByDate);
  // With --sort-by given twice the later value wins, so date then type leaves sortByDate false.
  ASSERT_TRUE(Parse({"recover", "card.img", "--to", "out", "--sort-by", "date", "--sort-by", "type"}, &byType, &error))
      << error;
  EXPECT_FALSE(byType.sortByDate);
}

TEST(CliOptions, DatesSizesAndExtensionLists) {
  // With its second argument true a bare date stands for the end of that day, expected as 9999
  // units past 23:59:59.999; with false a time given after T is taken as written, and an
  // impossible day or a word is rejected.
  EXPECT_EQ(ParseDate("2021-06-30", true), FileTimeFromCalendar(2021, 6, 30, 23, 59, 59, 999) + 9999);
  EXPECT_EQ(ParseDate("2021-06-30T08:09:10", false), FileTimeFromCalendar(2021, 6, 30, 8, 9, 10));
  EXPECT_FALSE(ParseDate("2021-02-30", false));
  EXPECT_FALSE(ParseDate("yesterday", false));
  // Suffixes shift by powers of 1024 (4G is 4 << 30); a minus sign and a value past 64 bits both
  // fail.
  EXPECT_EQ(ParseSize("4G"), 4ull << 30);
  EXPECT_EQ(ParseSize("17"), 17u);
  EXPECT_FALSE(ParseSize("-1"));
  EXPECT_FALSE(ParseSize("99999999999999999999"));
  // Each extension gains a leading dot if it lacks one, keeps its case, and all are joined by
  // semicolons; separators with no text between them give an empty list.
  EXPECT_EQ(ExtensionList("jpg,MOV"), L".jpg;.MOV");
  EXPECT_EQ(ExtensionList(".jpg;.jpeg"), L".jpg;.jpeg");
  EXPECT_EQ(ExtensionList(" , "), L"");
}
