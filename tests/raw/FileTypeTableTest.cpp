#include "raw/FileTypeTable.h"

#include <gtest/gtest.h>

#include <set>

#include "fs/ScanOptions.h"
#include "raw/AnalyserRegistry.h"

TEST(FileTypeTable, CodesAgreeWithTheDefaultCarvingListAndAreUnique) {
  const CFileTypeTable& table = GetFileTypeTable();
  std::vector<int32_t> codes = table.AllCodes();
  EXPECT_EQ(codes, ScanOptions::AllRawFileTypes());
  EXPECT_EQ(std::set<int32_t>(codes.begin(), codes.end()).size(), codes.size());
  std::vector<std::wstring> groups;
  for (const FileTypeGroup& g : table.Groups()) groups.push_back(g.name);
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
      {69, L"CR2", L"Cannon raw image(.cr2)"},
      {70, L"DNG", L"Cannon raw image(.dng)"},
      {83, L"DPX", L"Cineon image file(.dpx)"},
      {68, L"7Z", L"7zip archive file(.7z)"},
      {86, L"WMV", L"(.wmv)"},
      {87, L"XLSX", L"Microsoft Excel XML Documents(.xlsx)"},
      {88, L"DOCX", L"Microsoft Word Document(.docx)"},
  };
  for (const Case& c : cases) {
    const FileTypeInfo* t = table.FindByCode(c.code);
    ASSERT_NE(t, nullptr) << c.code;
    EXPECT_EQ(t->extension, c.extension);
    EXPECT_EQ(t->description, c.description);
  }
  // Codes the analysers give but the table does not list.
  for (int32_t code : {0, 3, 12, 16, 17, 38, 43, 54, 85, 89}) EXPECT_EQ(table.FindByCode(code), nullptr) << code;

  EXPECT_EQ(table.CodeFromExtension(L"jpg"), 32);
  EXPECT_EQ(table.CodeFromExtension(L"Cr2"), 69);
  EXPECT_EQ(table.CodeFromExtension(L"fh11"), 26);
  EXPECT_EQ(table.CodeFromExtension(L"JPEG"), 0);
  EXPECT_EQ(table.CodeFromExtension(L"DOCX"), 0);  // only the carved groups
  EXPECT_EQ(table.CodeFromExtension(L""), 0);
}

TEST(AnalyserRegistry, CoverageRules) {
  struct Case {
    int32_t analyser;
    int32_t code;
    bool covers;
  } cases[] = {
      {43, 20, true}, {43, 66, true}, {43, 2, true},  {43, 44, false}, {43, 45, false},
      {45, 4, true},  {45, 45, true}, {45, 44, false}, {74, 74, true},  {74, 76, true},
      {74, 77, false}, {77, 79, true}, {77, 76, false}, {54, 54, true},  {54, 7, false},
      {32, 32, true}, {69, 70, false},
  };
  for (const Case& c : cases) EXPECT_EQ(AnalyserCovers(c.analyser, c.code), c.covers) << c.analyser << " " << c.code;
}

TEST(AnalyserRegistry, EveryCarvedTypeGetsAnAnalyserAndCoveredCodesAddNone) {
  for (int32_t code : GetFileTypeTable().AllCodes()) {
    AnalyserList list;
    CreateAnalysers({code}, list);
    EXPECT_FALSE(list.empty()) << code;
  }
  // The camera raw analysers are one per code; a repeated code adds nothing.
  AnalyserList list;
  CreateAnalysers({32, 69, 70, 71, 72, 32, 59, 69}, list);
  std::vector<int32_t> codes;
  for (const auto& a : list) codes.push_back(a->GetType());
  EXPECT_EQ(codes, (std::vector<int32_t>{32, 69, 70, 71, 72, 59}));
  CreateAnalysers({}, list);
  EXPECT_EQ(list.size(), 6u);
}
