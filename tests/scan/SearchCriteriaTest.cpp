#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HandTree.h"
#include "TestSupport.h"
#include "fs/FileNode.h"
#include "scan/FileFilter.h"
#include "scan/FileTypeChoices.h"
#include "scan/SearchCriteria.h"

using namespace handtree;

namespace {

// A record whose valid-field mask and times can be set.
class TestRecord : public CCommonFileProperties {
public:
  uint32_t GetValidFields() const override { return valid; }
  uint32_t valid = 0xFF;
};

CFileNode* Add(CFileNode* parent, const std::wstring& name, uint64_t size, uint16_t attributes = ATTR_ARCHIVE,
               uint64_t mtime = 0, uint32_t valid = 0xFF) {
  auto r = std::make_unique<TestRecord>();
  r->SetName(name);
  r->SetSize(size);
  r->SetAttributes(attributes);
  r->SetModificationTime(mtime);
  r->valid = valid;
  auto* n = new CFileNode(std::move(r));
  parent->AppendChild(n);
  return n;
}

std::vector<std::wstring> Names(const std::vector<CFileNode*>& nodes) {
  std::vector<std::wstring> out;
  for (auto* n : nodes) out.push_back(n->GetName());
  return out;
}

}  // namespace

TEST(SearchCriteria, NameMasks) {
  struct Case {
    const wchar_t* mask;
    bool caseSensitive;
    const wchar_t* name;
    bool matches;
  };
  const Case cases[] = {
      {L"report", false, L"Annual report.doc", true},
      {L"report", false, L"REPORT", true},
      {L"report", true, L"REPORT", false},
      {L"a*c", false, L"abc", true},
      {L"a*c", false, L"ac", true},
      {L"a*c", false, L"abcd", false},
      {L"?at", false, L"cat", true},
      {L"?at", false, L"cats", true},
      {L"?at", false, L"at", false},
      {L"data?", false, L"mydata1", true},
      {L"data?", false, L"data", true},
      {L"*.tx?", false, L"notes.txt", true},
      {L"*.tx?", false, L"notes.tx", false},
      {L"*.tx?", false, L"notes.text", false},
      {L"*data?", false, L"mydata", true},
      {L"*data?", false, L"mydata12", true},
      {L"a+b(1)", false, L"xa+b(1)y", true},
      {L"a+b(1)", false, L"aab1", false},
      {L"[x]{2}^$-.", false, L"[x]{2}^$-.", true},
      {L"*", false, L"anything at all.jpg", true},
      // Names from a disk may hold any character, even those of a mask.
      {L"*", false, L"a:b.jpg", true},
      {L"*", false, L"q?*|\"<>\\.jpg", true},
      {L"*", false, L"line\nbreak\x01.jpg", true},
      {L"q?.jpg", false, L"q?.jpg", true},
      {L"a?b", false, L"a:b", true},
  };
  for (const Case& c : cases) {
    boost::wregex pattern;
    ASSERT_TRUE(BuildNamePattern(c.mask, c.caseSensitive, &pattern)) << c.mask;
    EXPECT_EQ(boost::regex_match(c.name, pattern), c.matches) << c.mask << " ~ " << c.name;
  }
  EXPECT_EQ(NamePatternText(L"abc"), NamePatternText(L"*abc*"));
  EXPECT_EQ(NamePatternText(L"data?"), NamePatternText(L"*data*"));
  for (const wchar_t* bad : {L"", L"a/b", L"a\\b", L"c:", L"\"q\"", L"<", L">", L"|"}) {
    EXPECT_FALSE(IsValidSearchName(bad)) << bad;
  }
  EXPECT_TRUE(IsValidSearchName(L"IMG_*.JPG"));
}

TEST(SearchCriteria, ExtensionMasks) {
  struct Case {
    const wchar_t* list;
    const wchar_t* name;
    bool matches;
  };
  const Case cases[] = {
      {L".jpg;.jpeg", L"a.jpg", true},   {L".jpg;.jpeg", L"A.JPEG", true}, {L".jpg;.jpeg", L"a.jpgx", false},
      {L".jpg;.jpeg", L"ajpg", false},   {L"*", L"whatever", true},       {L"", L"whatever", true},
      {L".c++", L"x.c++", true},         {L".c++", L"x.cc", false},       {L".[ch]", L"x.h", false},
  };
  for (const Case& c : cases) {
    boost::wregex pattern;
    ASSERT_TRUE(BuildMaskPattern(c.list, &pattern)) << c.list;
    EXPECT_EQ(boost::regex_match(c.name, pattern), c.matches) << c.list << " ~ " << c.name;
  }
}

TEST(SearchCriteria, AttributeFilter) {
  CFileNode root;
  CFileNode* plain = Add(&root, L"a", 1, ATTR_ARCHIVE);
  CFileNode* encrypted = Add(&root, L"b", 1, ATTR_ARCHIVE | ATTR_ENCRYPTED);
  CFileNode* unknown = Add(&root, L"c", 1, ATTR_ENCRYPTED, 0, 0xFF & ~VALID_ATTRIBUTES);
  CFileNode* volume = Add(&root, L"d", 1, 0x1000 | ATTR_VOLUME_LABEL);
  struct Case {
    int32_t mask;
    CFileNode* node;
    bool matches;
  };
  const Case cases[] = {
      {-1, plain, true},          {-1, unknown, false},    {ATTR_ENCRYPTED, encrypted, true},
      {ATTR_ENCRYPTED, plain, false}, {0x1000, volume, false}, {0x1000 | ATTR_VOLUME_LABEL, volume, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CFileAttributeFilter(c.mask).Match(c.node->GetRecord()), c.matches) << c.mask;
  }
}

TEST(SearchCriteria, DatesSizesTypesAndEncryption) {
  CFileNode root;
  const uint64_t day = kFileTimeDay, t0 = 130000000000000000ull;
  Add(&root, L"old.jpg", 10, ATTR_ARCHIVE, t0);
  Add(&root, L"new.jpg", 0, ATTR_ARCHIVE, t0 + 10 * day);
  Add(&root, L"edge.png", 2048, ATTR_ARCHIVE, t0 + 20 * day);
  Add(&root, L"secret.jpg", 4096, ATTR_ARCHIVE | ATTR_ENCRYPTED, t0 + 10 * day);
  Add(&root, L"carved.jpg", 5000, ATTR_ARCHIVE, 0, 0x1C7);
  Add(&root, L"nosize.jpg", 1, ATTR_ARCHIVE, t0, 0xFF & ~VALID_SIZE);

  struct Case {
    const char* what;
    SearchCriteria criteria;
    std::vector<std::wstring> found;
  };
  auto make = [](uint32_t parts) {
    SearchCriteria c;
    c.enabledParts = parts;
    return c;
  };
  std::vector<Case> cases;
  {
    SearchCriteria c = make(SEARCH_DATE);
    c.fromTime = t0 + 20 * day;  // the wrong way round: swapped
    c.toTime = t0 + 5 * day;
    cases.push_back({"date range, bounds swapped and included", c, {L"new.jpg", L"edge.png", L"secret.jpg"}});
  }
  {
    SearchCriteria c = make(SEARCH_SIZE);
    c.sizeComparison = SEARCH_AT_MOST;
    cases.push_back({"smaller than 0 KB", c, {L"new.jpg"}});
  }
  {
    SearchCriteria c = make(SEARCH_SIZE);
    c.sizeComparison = SEARCH_AT_LEAST;
    cases.push_back(
        {"bigger than 0 KB", c, {L"old.jpg", L"new.jpg", L"edge.png", L"secret.jpg", L"carved.jpg"}});
  }
  {
    SearchCriteria c = make(SEARCH_SIZE);
    c.sizeComparison = SEARCH_AT_LEAST;
    c.sizeBound = 2 * 1024;
    cases.push_back({"bigger than 2 KB, bound included", c, {L"edge.png", L"secret.jpg", L"carved.jpg"}});
  }
  {
    SearchCriteria c = make(SEARCH_TYPE);
    c.typeMask = L".png";
    cases.push_back({"type", c, {L"edge.png"}});
  }
  {
    SearchCriteria c = make(SEARCH_TYPE);
    c.typeMask = L"*";
    cases.push_back({"(All Files)", c,
                     {L"old.jpg", L"new.jpg", L"edge.png", L"secret.jpg", L"carved.jpg", L"nosize.jpg"}});
  }
  {
    SearchCriteria c = make(SEARCH_OTHER);
    c.nameText = L"*.jpg";
    c.includeEncrypted = 0;
    cases.push_back({"without encrypted files", c, {L"old.jpg", L"new.jpg", L"carved.jpg", L"nosize.jpg"}});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.criteria.Compile());
    std::vector<CFileNode*> found;
    CollectMatches(&root, nullptr, c.criteria, found, false);
    EXPECT_EQ(Names(found), c.found);
  }
}

TEST(SearchCriteria, CollectsFilesDeepInsideAndTicksThem) {
  CFileSystemNode root(Record(L"Root", 0, ATTR_DIRECTORY));
  root.GetRecord()->SetCheckState(CHECK_NONE);
  auto* fsRoot = FileSystemRoot(L"1 FAT32", 0, 8, 2);
  root.AppendChild(fsRoot);
  CFileNode* dcim = Folder(fsRoot, L"DCIM");
  CFileNode* photos = Folder(dcim, L"100CANON");
  CFileNode* a = File(photos, L"IMG_0001.JPG", 100, nullptr);
  CFileNode* b = File(photos, L"IMG_0002.JPG", 200, nullptr);
  File(dcim, L"notes.txt", 5, nullptr);
  CFileNode* c = File(fsRoot, L"IMG_0003.JPG", 300, nullptr);
  Folder(fsRoot, L"IMG_FOLDER.JPG");
  for (CFileNode* n = &root; n;) {  // everything unticked
    n->GetRecord()->SetCheckState(CHECK_NONE);
    if (n->GetFirstChild()) n = n->GetFirstChild();
    else {
      while (n && !n->GetNextSibling()) n = n->GetParent();
      if (n) n = n->GetNextSibling();
    }
  }
  fsRoot->RecomputeStatistics();
  root.RecomputeStatistics();
  // One file is ticked already: it stays ticked and is listed.
  root.SetCheckState(b, false, CHECK_FULL);

  SearchCriteria criteria;
  criteria.nameText = L"IMG_*.JPG";
  ASSERT_TRUE(criteria.Compile());
  std::vector<CFileNode*> found;
  EXPECT_EQ(CollectMatches(&root, &root, criteria, found, true), 3u);
  EXPECT_EQ(found, (std::vector<CFileNode*>{a, b, c}));  // pre-order, folders never listed
  for (CFileNode* n : found) EXPECT_EQ(n->GetRecord()->GetCheckState(), CHECK_FULL);
  EXPECT_EQ(photos->GetRecord()->GetCheckState(), CHECK_FULL);
  EXPECT_EQ(dcim->GetRecord()->GetCheckState(), CHECK_PARTIAL);
  EXPECT_EQ(fsRoot->Statistics().checkedFiles, 3u);
  EXPECT_EQ(fsRoot->Statistics().checkedBytes, 600u);
}

TEST(FileTypeChoices, FromTheMimeDatabaseInNameOrder) {
  qmtest::TempDir mime;
  std::filesystem::create_directories(mime.path() / "image");
  std::filesystem::create_directories(mime.path() / "text");
  std::ofstream(mime.path() / "globs2") << "# generated\n"
                                           "50:image/jpeg:*.jpg\n50:image/jpeg:*.jpeg\n50:image/jpeg:*.JPG\n"
                                           "50:text/plain:*.txt\n50:text/x-man:*.[1-9]\n50:text/plain:README*\n"
                                           "50:image/x-nocomment:*.noc\n50:text/x-markdown:*.md\n";
  std::ofstream(mime.path() / "image/jpeg.xml")
      << "<mime-type type=\"image/jpeg\">\n  <comment>JPEG image</comment>\n"
         "  <comment xml:lang=\"de\">JPEG-Bild</comment>\n</mime-type>\n";
  std::ofstream(mime.path() / "text/plain.xml") << "<mime-type>\n  <comment>plain text document</comment>\n</mime-type>\n";
  std::ofstream(mime.path() / "text/x-markdown.xml") << "<mime-type>\n  <comment>Markdown &amp; text</comment>\n</mime-type>\n";

  FileTypeChoiceMap choices = BuildFileTypeChoices(mime.str());
  std::vector<std::pair<std::wstring, std::wstring>> got(choices.begin(), choices.end());
  std::vector<std::pair<std::wstring, std::wstring>> want = {
      {L".00(All Files)", L"*"},
      {L".01Type", L"*"},
      {L"JPEG image", L".jpeg;.jpg"},
      {L"Markdown & text", L".md"},
      {L"Plain text document", L".txt"},
  };
  EXPECT_EQ(got, want);
}
