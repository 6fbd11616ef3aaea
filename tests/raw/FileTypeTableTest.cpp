/*
 * Checks the file-type table against the default carving list and the analyser registry. It covers
 * code uniqueness, group order, lookups by code and extension, which analyser covers which code,
 * and how CreateAnalysers skips covered and repeated codes. Each test reads the one table returned
 * by GetFileTypeTable.
 */
#include "raw/FileTypeTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "fs/ScanOptions.h"
#include "raw/AnalyserRegistry.h"

TEST(FileTypeTable, CodesAgreeWithTheDefaultCarvingListAndAreUnique) {
  const CFileTypeTable& table = GetFileTypeTable();
  std::vector<int32_t> codes = table.AllCodes();
  // Compared as vectors, so the default list must hold the same codes in the same order.
  EXPECT_EQ(codes, ScanOptions::AllRawFileTypes());
  // A set drops duplicates, so equal sizes mean no code repeats.
  EXPECT_EQ(std::set<int32_t>(codes.begin(), codes.end()).size(), codes.size());
  std::vector<std::wstring> groups;
  for (const FileTypeGroup& g : table.Groups()) groups.push_back(g.name);
  // Group names must appear in exactly this order.
  EXPECT_EQ(groups, (std::vector<std::wstring>{L"Multimedia", L"Graphics", L"Documents", L"Archives", L"Email",
                                               L"Databases and Financials"}));
  for (const FileTypeGroup& g : table.Groups()) {
    for (const FileTypeInfo& t : g.types) {
      EXPECT_FALSE(t.description.empty()) << t.code;
      EXPECT_FALSE(t.extension.empty()) << t.code;
    }
  }
}

TEST(FileTypeTable, LookupsByCodeAndExtension) {
  const CFileTypeTable& table = GetFileTypeTable();
  struct Case {
    int32_t code;
    const wchar_t* extension;
    const wchar_t* description;
  } cases[] = {
      {32, L"JPG", L"JPEG Graphics file(.jpg.jpeg)"},
      {69, L"CR2", L"Canon raw image(.cr2)"},
      {70, L"DNG", L"Digital Negative raw image(.dng)"},
      {83, L"DPX", L"Cineon image file(.dpx)"},
      {68, L"7Z", L"7zip archive file(.7z)"},
      {86, L"WMV", L"(.wmv)"},
      {87, L"XLSX", L"Microsoft Excel XML Documents(.xlsx)"},
      {88, L"DOCX", L"Microsoft Word Document(.docx)"},
      {89, L"HEIC", L"HEIC image file(.heic)"},
      {93, L"NEF", L"Nikon raw image(.nef)"},
      {99, L"ODT", L"OpenDocument Text(.odt)"},
      {104, L"MTS", L"AVCHD video file(.mts.m2ts)"},
      {105, L"WEBP", L"WebP image(.webp)"},
      {107, L"OPUS", L"Opus audio(.opus)"},
      {112, L"ISO", L"ISO 9660 disc image(.iso)"},
      {116, L"EXE", L"Windows executable(.exe.dll)"},
  };
  for (const Case& c : cases) {
    // FindByCode yields a pointer into the table, or null for codes the table does not list, as
    // the loop below checks.
    const FileTypeInfo* t = table.FindByCode(c.code);
    ASSERT_NE(t, nullptr) << c.code;
    EXPECT_EQ(t->extension, c.extension);
    EXPECT_EQ(t->description, c.description);
  }
  // Codes the analysers give but the table does not list.
  for (int32_t code : {0, 3, 12, 16, 17, 38, 43, 54, 85, 999}) EXPECT_EQ(table.FindByCode(code), nullptr) << code;

  // Extension lookups ignore case (jpg, Cr2) and give 0 for no match, the empty string included.
  EXPECT_EQ(table.CodeFromExtension(L"jpg"), 32);
  EXPECT_EQ(table.CodeFromExtension(L"Cr2"), 69);
  EXPECT_EQ(table.CodeFromExtension(L"fh11"), 26);
  // JPEG gives 0 even though the JPG entry's description names .jpeg.
  EXPECT_EQ(table.CodeFromExtension(L"JPEG"), 0);
  EXPECT_EQ(table.CodeFromExtension(L"DOCX"), 88);  // carved since documents stored as ZIP are told apart
  EXPECT_EQ(table.CodeFromExtension(L"heic"), 89);
  EXPECT_EQ(table.CodeFromExtension(L"WMV"), 0);  // only the carved groups
  EXPECT_EQ(table.CodeFromExtension(L""), 0);
  // GoPro previews and thumbnails are MP4 and JPEG under their own names.
  EXPECT_EQ(table.CodeFromExtension(L"lrv"), 41);
  EXPECT_EQ(table.CodeFromExtension(L"THM"), 32);
  EXPECT_EQ(table.CodeFromExtension(L"aae"), 115);
  EXPECT_EQ(table.CodeFromExtension(L"webp"), 105);
}

TEST(AnalyserRegistry, CoverageRules) {
  struct Case {
    int32_t analyser;
    int32_t code;
    bool covers;
  } cases[] = {
      {43, 20, false}, {43, 66, true}, {43, 2, true},  {43, 44, false}, {43, 45, false},
      {45, 4, true},  {45, 45, true}, {45, 44, false}, {74, 74, true},  {74, 76, true},
      {74, 77, false}, {77, 79, true}, {77, 76, false}, {54, 54, true},  {54, 7, true},  {54, 105, true},
      {54, 106, false}, {74, 107, true}, {49, 109, true}, {32, 117, true}, {119, 120, true}, {122, 123, true},
      {32, 32, true}, {69, 70, true}, {93, 71, true}, {69, 97, false}, {1, 89, true}, {92, 39, true},
      {41, 103, false}, {103, 104, true}, {67, 88, true}, {67, 20, false}, {20, 20, true},
  };
  // Each pair is an analyser code followed by a file-type code; a failure message prints both.
  for (const Case& c : cases) EXPECT_EQ(AnalyserCovers(c.analyser, c.code), c.covers) << c.analyser << " " << c.code;
}

TEST(AnalyserRegistry, EveryCarvedTypeGetsAnAnalyserAndCoveredCodesAddNone) {
  for (int32_t code : GetFileTypeTable().AllCodes()) {
    AnalyserList list;
    CreateAnalysers({code}, list);
    EXPECT_FALSE(list.empty()) << code;
  }
  // One analyser types every TIFF-based camera raw file; a repeated code
  // adds nothing.
  AnalyserList list;
  // Only 32, 69 and 59 remain: 70, 71, 72 and 93 add no analyser once 69 is present, and the
  // repeated 32 and 69 add none.
  CreateAnalysers({32, 69, 70, 71, 72, 93, 32, 59, 69}, list);
  std::vector<int32_t> codes;
  for (const auto& a : list) codes.push_back(a->GetType());
  EXPECT_EQ(codes, (std::vector<int32_t>{32, 69, 59}));
  // An empty code list leaves the three analysers already in the list, so CreateAnalysers appends
  // rather than rebuilding.
  CreateAnalysers({}, list);
  EXPECT_EQ(list.size(), 3u);
}

TEST(AnalyserRegistry, EarlyWordFilesGetTheirAnalyserWhateverTheOrder) {
  auto types = [](const std::vector<int32_t>& codes) {
    AnalyserList list;
    CreateAnalysers(codes, list);
    std::vector<int32_t> out;
    for (const auto& a : list) out.push_back(a->GetType());
    return out;
  };
  // Codes 20 and 66 yield analyser 43 first and then 20, whether or not 34 comes before them. Per
  // the coverage rules, 43 covers 66 but not 20.
  EXPECT_EQ(types({34, 20, 66}), (std::vector<int32_t>{43, 20}));
  EXPECT_EQ(types({20, 66}), (std::vector<int32_t>{43, 20}));
  // Across the whole default carving list, each of these two analysers appears exactly once.
  std::vector<int32_t> all = types(ScanOptions::AllRawFileTypes());
  EXPECT_EQ(std::count(all.begin(), all.end(), 20), 1);
  EXPECT_EQ(std::count(all.begin(), all.end(), 43), 1);
}
