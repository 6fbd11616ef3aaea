/*
 * Tests LogW and LogA, the wide and narrow forms, at each level. The sink is chosen once per
 * process, so each case logs from a child made by RunInChild and the parent checks the file.
 * Without a sink, wide lines at every level and narrow lines at levels 2 to 4 go to DefaultLog.log
 * as UTF-8 ending in CRLF. With the shared-buffer sink, levels 2 to 4 go to the buffer and are
 * drained into a file.
 */
#include "app/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ChildRunner.h"
#include "TestSupport.h"
#include "app/FMappingLog.h"
#include "app/SharedLogDrain.h"

namespace {

// The sink is chosen once per process, so each case logs from a child.
TEST(LogTest, WithoutASinkEveryLevelGoesToDefaultLogInTheCurrentFolder) {
  qmtest::TempDir dir;
  int rc = qmtest::RunInChild([&] {
    // Exit code 3 marks a failed chdir, which keeps it apart from a clean exit.
    if (::chdir(dir.str().c_str()) != 0) ::_exit(3);
    // In UTF-8, é takes 2 bytes and € takes 3.
    for (int level = 0; level <= 4; ++level) LogW(level, L"wide %d \u00e9\u20ac", level);
    for (int level = 0; level <= 4; ++level) LogA(level, "narrow %d", level);
    // Level 5 is out of range, and neither form may write anything for it.
    LogW(5, L"level out of range");
    LogA(5, "level out of range");
  });
  ASSERT_EQ(rc, 0);
  // Narrow trace and debug lines are developer output (stderr), not the log.
  EXPECT_EQ(qmtest::ReadText(dir.str() + "/DefaultLog.log"),
            "wide 0 \xC3\xA9\xE2\x82\xAC\r\nwide 1 \xC3\xA9\xE2\x82\xAC\r\nwide 2 \xC3\xA9\xE2\x82\xAC\r\n"
            "wide 3 \xC3\xA9\xE2\x82\xAC\r\nwide 4 \xC3\xA9\xE2\x82\xAC\r\n"
            "narrow 2\r\nnarrow 3\r\nnarrow 4\r\n");
}

TEST(LogTest, LongMessagesAreCutToWholeCharactersAndKeepTheLineEnd) {
  qmtest::TempDir dir;
  int rc = qmtest::RunInChild([&] {
    if (::chdir(dir.str().c_str()) != 0) ::_exit(3);
    LogW(LOG_INFO, L"%ls", std::wstring(3000, L'\u20ac').c_str());
    LogA(LOG_INFO, "%s", std::string(3000, 'x').c_str());
  });
  ASSERT_EQ(rc, 0);
  std::string text = qmtest::ReadText(dir.str() + "/DefaultLog.log");
  size_t firstEnd = text.find("\r\n");
  ASSERT_NE(firstEnd, std::string::npos);
  // 3,000 euro signs are 9,000 bytes of UTF-8; the line, CRLF included, must still fit in 2,048
  // bytes.
  EXPECT_LE(firstEnd + 2, 2048u);
  // Each euro sign is 3 bytes, so a cut at a character boundary leaves a multiple of 3.
  EXPECT_EQ(firstEnd % 3, 0u) << "a three-byte character was split";
  std::string euros;
  for (size_t i = 0; i < firstEnd / 3; ++i) euros += "\xE2\x82\xAC";
  EXPECT_EQ(text.substr(0, firstEnd), euros);
  // 2,045 + 2 = 2,047 bytes: the narrow line is cut as well and still ends in CRLF.
  EXPECT_EQ(text.substr(firstEnd + 2), std::string(2045, 'x') + "\r\n");
}

TEST(LogTest, WorkingProcessSinkKeepsLevelsTwoToFourInTheSharedBuffer) {
  ::setenv("QM_TEST_IPC_SUFFIX", qmtest::UniqueIpcSuffix().c_str(), 1);
  CFMappingLog owner(CFMappingLog::kCreate);
  ASSERT_NE(owner.View(), nullptr);
  qmtest::TempDir dir;
  int rc = qmtest::RunInChild([&] {
    if (::chdir(dir.str().c_str()) != 0) ::_exit(3);
    // The first init chooses the sink for the whole process, so the later InitLogA call has no
    // effect and its file is never made.
    InitLogW(L"", LOG_INFO, 1);
    InitLogA("ignored.log", LOG_TRACE, 0);  // the first sink stays
    for (int level = 0; level <= 4; ++level) LogW(level, L"wide %d", level);
    for (int level = 0; level <= 4; ++level) LogA(level, "narrow %d", level);
    LogDebugW(L"debug form");
    LogErrorA("error form %s", "narrow");
    LogWarningW(L"warning form %ls", L"wide");
  });
  ASSERT_EQ(rc, 0);
  {
    CSharedLogDrain drain(owner, dir.str() + "/vtxlog.log");
    drain.Drain();
  }
  // At this level, the debug form writes nothing, while the error and warning forms are kept.
  EXPECT_EQ(qmtest::ReadText(dir.str() + "/vtxlog.log"),
            "wide 2\r\nwide 3\r\nwide 4\r\nnarrow 2\r\nnarrow 3\r\nnarrow 4\r\n"
            "error form narrow\r\nwarning form wide\r\n");
  EXPECT_NE(::access((dir.str() + "/ignored.log").c_str(), F_OK), 0);
}

}  // namespace
