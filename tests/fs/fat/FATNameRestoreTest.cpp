// Deleted 8.3 names given back their first character by the names beside
// them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fs/FileNode.h"
#include "fs/fat/FATFileProperties.h"
#include "fs/fat/FATNameRestore.h"

namespace {

// Input to Restore: the name as stored and whether the entry is a deleted 8.3 entry whose first
// character was lost; in the cases such names begin with '#'.
struct Name {
  const wchar_t* name;
  bool firstLost;  // a deleted 8.3 entry
};

// The names of a folder's children after restoring, in order, with the
// restored ones marked by a trailing "*".
std::vector<std::wstring> Restore(const std::vector<Name>& names) {
  CFileNode folder;
  // Children are added last to first, and the expected lists follow input order, so the comparison
  // relies on how AddChild places each new child among its siblings.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    auto r = std::make_unique<CFATFileProperties>();
    r->SetName(it->name);
    r->SetEntryDeleted(it->firstLost);
    // Lost first character, deleted entry and STATE_DELETED are always set together, so only
    // deleted entries are candidates for restoring.
    r->SetFirstCharacterLost(it->firstLost);
    r->SetState(it->firstLost ? STATE_DELETED : 0);
    folder.AddChild(new CFileNode(std::move(r)));
  }
  // Only the folder's direct children are examined; each restored name gains STATE_NAME_RESTORED.
  qm::fat::RestoreLostFirstCharacters(&folder);
  std::vector<std::wstring> out;
  for (const CFileNode* c = folder.GetFirstChild(); c; c = c->GetNextSibling()) {
    const uint16_t state = c->GetRecord()->GetState();
    // Rule checked for every child: the restored mark may appear only on a deleted entry.
    EXPECT_TRUE(state & STATE_DELETED || !(state & STATE_NAME_RESTORED));
    out.push_back(std::wstring(c->GetName()) + ((state & STATE_NAME_RESTORED) ? L"*" : L""));
  }
  return out;
}

}  // namespace

TEST(FATNameRestore, TheFolderPatternGivesTheFirstCharacterBack) {
  struct Case {
    const char* what;
    std::vector<Name> names;
    std::vector<std::wstring> expected;
  };
  const Case cases[] = {
      {"camera numbering",
       {{L"IMG_0101.JPG", false}, {L"IMG_0102.JPG", false}, {L"#MG_0103.JPG", true}},
       {L"IMG_0101.JPG", L"IMG_0102.JPG", L"IMG_0103.JPG*"}},
      {"two patterns in one folder",
       {{L"DSC_0001.JPG", false}, {L"#SC_0002.JPG", true}, {L"IMG_0001.JPG", false}, {L"#MG_0002.JPG", true}},
       {L"DSC_0001.JPG", L"DSC_0002.JPG*", L"IMG_0001.JPG", L"IMG_0002.JPG*"}},
      {"a lone name keeps its mark",
       {{L"README.TXT", false}, {L"#OTES.TXT", true}},
       {L"README.TXT", L"#OTES.TXT"}},
      {"another extension is another pattern",
       {{L"IMG_0101.JPG", false}, {L"#MG_0103.CR2", true}},
       {L"IMG_0101.JPG", L"#MG_0103.CR2"}},
      {"the most common first character wins",
       {{L"AMG_0001.JPG", false}, {L"IMG_0002.JPG", false}, {L"IMG_0003.JPG", false}, {L"#MG_0004.JPG", true}},
       {L"AMG_0001.JPG", L"IMG_0002.JPG", L"IMG_0003.JPG", L"IMG_0004.JPG*"}},
      {"a tie takes the lowest",
       {{L"XMG_0001.JPG", false}, {L"BMG_0002.JPG", false}, {L"#MG_0004.JPG", true}},
       {L"XMG_0001.JPG", L"BMG_0002.JPG", L"BMG_0004.JPG*"}},
      {"digits alone are no pattern",
       {{L"A2.JPG", false}, {L"#1.JPG", true}},
       {L"A2.JPG", L"#1.JPG"}},
      {"other lost names do not vote; case does not matter",
       {{L"#MG_0001.JPG", true}, {L"img_0002.jpg", false}, {L"#MG_0003.JPG", true}},
       {L"IMG_0001.JPG*", L"img_0002.jpg", L"IMG_0003.JPG*"}},
      {"folders too",
       {{L"100CANON", false}, {L"#01CANON", true}},
       {L"100CANON", L"101CANON*"}},
  };
  for (const Case& c : cases) {
    // Labels any failure below with the case's description.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Restore(c.names), c.expected);
  }
}
