// How the contents dialog shows a file: the text test over the first 100
// bytes, the hexadecimal dump's lines, and reading the first 64 KiB.
#include "report/ReportFileView.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// Copies the string's characters into bytes, embedded zeros included, since several cases build
// strings with explicit lengths.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(ReportFileView, FewerThanFiveNonTextBytesAmongTheFirstHundredMakeText) {
  struct Case {
    const char* name;
    std::string bytes;
    bool text;
  };
  // Carriage return, line feed, tab, form feed and vertical tab all count as text bytes, so three
  // copies of this line read as text.
  const std::string line = "Scan started.\r\n\tblock 1\f\v";
  const Case cases[] = {
      {"log lines", line + line + line, true},
      {"four control bytes", std::string("\x01\x02\x7F\x80", 4) + std::string(96, 'a'), true},
      {"five control bytes", std::string("\x01\x02\x7F\x80\xFF", 5) + std::string(95, 'a'), false},
      {"zero bytes count", std::string(5, '\0') + "text", false},
      {"binary after the first hundred", std::string(100, 'a') + std::string(50, '\0'), true},
      {"UTF-8 letters are not text bytes", "\xC3\xA9\xC3\xA9\xC3\xA9 caf\xC3\xA9", false},
      {"a short file by the bytes it has", std::string("\x00\x01\x02", 3), true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTextContent(Bytes(c.bytes)), c.text) << c.name;
}

TEST(ReportFileView, HexDumpShowsLittleEndianWordsAndPrintableBytes) {
  std::vector<uint8_t> bytes;
  // Gives bytes 0x1A, 0x27, 0x34, 0x41 and so on, each 13 more than the last. Read as a
  // little-endian word, the first four make 4134271a. In the character column 0x41 shows as 'A',
  // while 0x1A and the bytes from 0x82 up show as dots.
  for (int i = 0; i < 20; ++i) bytes.push_back(static_cast<uint8_t>(i * 13 + 0x1A));
  EXPECT_EQ(HexDumpText(bytes),
            "0x00000000: 4134271a 75685b4e a99c8f82 ddd0c3b6 .'4AN[hu........\r\n"
            "0x00000010: 1104f7ea 00000000 00000000 00000000 ................\r\n"
            "\r\n")
      << "16 bytes per line, zeros past the end, one more line break at the end";

  const std::string dump = HexDumpText(Bytes(std::string(32, 'A')));
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 4) << "floor(32 / 16) + 1 lines and the closing break";
  EXPECT_EQ(dump.substr(0, 21), "0x00000000: 41414141 ");
}

TEST(ReportFileView, ReadsAtMostTheLimitOfARegularFile) {
  qmtest::TempDir dir;
  const std::string path = dir.str() + "/vtxdump0.dmp";
  qmtest::WriteFileBytes(path, std::vector<uint8_t>(100000, 0x55));
  // The 100,000-byte file is cut to the default limit, and a smaller limit passed in is used
  // instead.
  EXPECT_EQ(ReadFileHead(path).size(), kReportViewBytes);
  EXPECT_EQ(ReadFileHead(path, 10).size(), 10u);
  // A missing path, a folder and a symbolic link each read as no bytes at all.
  EXPECT_TRUE(ReadFileHead(dir.str() + "/missing.log").empty());
  EXPECT_TRUE(ReadFileHead(dir.str()).empty()) << "a folder";
  ASSERT_EQ(::symlink(path.c_str(), (dir.str() + "/link.dmp").c_str()), 0);
  EXPECT_TRUE(ReadFileHead(dir.str() + "/link.dmp").empty()) << "a link is not followed";
}

}  // namespace
