/*
 * Tests of the found-file tree. Tree builds a root, one file-system node, a DCIM folder and three
 * files of 100, 200 and 300 bytes. Each test then checks a different part of the tree: the order
 * and removal of children, how a file finds its location and type from its file-system node, how a
 * check state spreads to parents and into the counted totals, and how a very deep chain is
 * deleted.
 */
#include <gtest/gtest.h>

#include "fs/FileNode.h"

namespace {

std::unique_ptr<CMyFileProperties> Record(const wchar_t* name, uint64_t size, uint16_t attributes) {
  auto r = std::make_unique<CMyFileProperties>();
  r->SetName(name);
  r->SetSize(size);
  r->SetAttributes(attributes);
  return r;
}

// File and Folder return raw nodes; a node removed from its parent is deleted by the test itself
// afterwards.
CFileNode* File(const wchar_t* name, uint64_t size) { return new CFileNode(Record(name, size, ATTR_ARCHIVE)); }
CFileNode* Folder(const wchar_t* name) { return new CFileNode(Record(name, 0, ATTR_DIRECTORY)); }

struct Tree {
  CFileSystemNode root{Record(L"Root", 0, ATTR_DIRECTORY)};
  CFileSystemNode* fs = new CFileSystemNode(Record(L"1 FAT32", 0, ATTR_DIRECTORY));
  CFileNode* folder = Folder(L"DCIM");
  CFileNode* a = File(L"a.jpg", 100);
  CFileNode* b = File(L"b.jpg", 200);
  CFileNode* c = File(L"c.jpg", 300);
  Tree() {
    root.AppendChild(fs);
    fs->AppendChild(folder);
    folder->AppendChild(a);
    folder->AppendChild(b);
    folder->AppendChild(c);
    // The file-system node is recomputed before the root, so the root's totals are taken after the
    // file system's own have been filled in.
    fs->RecomputeStatistics();
    root.RecomputeStatistics();
  }
};

}  // namespace

TEST(FileNode, AppendKeepsOrderAndAddChildPutsInFront) {
  Tree t;
  EXPECT_STREQ(t.folder->GetFirstChild()->GetName(), L"a.jpg");
  EXPECT_STREQ(t.folder->GetFirstChild()->GetNextSibling()->GetName(), L"b.jpg");
  CFileNode* d = File(L"d.jpg", 1);
  t.folder->AddChild(d);
  EXPECT_EQ(t.folder->GetFirstChild(), d);
  EXPECT_TRUE(t.folder->RemoveChild(t.b));
  // b is no longer a child, so a second removal finds nothing and returns false.
  EXPECT_FALSE(t.folder->RemoveChild(t.b));
  delete t.b;
  EXPECT_EQ(t.a->GetNextSibling(), t.c);
}

TEST(FileNode, LocationAndTypeComeFromNearestFileSystemRoot) {
  Tree t;
  t.fs->SetLocation(2048, 8);
  t.fs->SetFileSystemType(FS_FAT32);
  uint64_t base = 0;
  int spc = 0;
  // The file sits two levels below t.fs, and base and sectors per cluster come from that node; a
  // node with no file-system ancestor returns 0 and FS_UNKNOWN.
  EXPECT_EQ(t.a->GetLocation(&base, &spc), 1);
  EXPECT_EQ(base, 2048u);
  EXPECT_EQ(spc, 8);
  EXPECT_EQ(t.a->GetFileSystemType(), FS_FAT32);
  CFileNode orphan;
  EXPECT_EQ(orphan.GetLocation(&base, &spc), 0);
  EXPECT_EQ(orphan.GetFileSystemType(), FS_UNKNOWN);
}

TEST(FileNode, CheckingOneChildOfThreeMakesFolderPartlyCheckedAndCountsOnce) {
  Tree t;
  EXPECT_EQ(t.fs->Statistics().files, 3u);
  // Checking one file of three leaves the folder partly checked, and the file is counted once in
  // both the file system's and the root's totals, at 200 bytes.
  t.root.SetCheckState(t.b, false, 3);
  EXPECT_EQ(t.b->GetRecord()->GetCheckState(), CHECK_FULL);
  EXPECT_EQ(t.folder->GetRecord()->GetCheckState(), CHECK_PARTIAL);
  EXPECT_EQ(t.fs->Statistics().checkedFiles, 1u);
  EXPECT_EQ(t.fs->Statistics().checkedBytes, 200u);
  EXPECT_EQ(t.root.Statistics().checkedFiles, 1u);

  // An explicit state equal to the current one moves nothing.
  t.root.SetCheckState(t.b, false, CHECK_FULL);
  EXPECT_EQ(t.fs->Statistics().checkedFiles, 1u);

  t.root.SetCheckState(t.a, false, CHECK_FULL);
  t.root.SetCheckState(t.c, false, CHECK_FULL);
  // Once all three files are checked, the folder becomes fully checked and the totals reach 100 +
  // 200 + 300 = 600 bytes.
  EXPECT_EQ(t.folder->GetRecord()->GetCheckState(), CHECK_FULL);
  EXPECT_EQ(t.fs->Statistics().checkedBytes, 600u);

  // Clearing at the root reaches every node below it and brings both sets of totals back to zero.
  t.root.SetCheckState(&t.root, false, CHECK_NONE);
  for (CFileNode* n : {static_cast<CFileNode*>(t.fs), t.folder, t.a, t.b, t.c})
    EXPECT_EQ(n->GetRecord()->GetCheckState(), CHECK_NONE);
  EXPECT_EQ(t.fs->Statistics().checkedFiles, 0u);
  EXPECT_EQ(t.fs->Statistics().checkedBytes, 0u);
  EXPECT_EQ(t.root.Statistics().checkedFiles, 0u);
}

// A chain 200,000 folders deep; deleting the top must not recurse once per level, and the test
// passes if the delete returns.
TEST(FileNode, DeepTreeIsDeletedWithoutRecursion) {
  auto* root = new CFileNode(Record(L"top", 0, ATTR_DIRECTORY));
  CFileNode* n = root;
  for (int i = 0; i < 200000; ++i) {
    CFileNode* child = Folder(L"d");
    n->AppendChild(child);
    n = child;
  }
  delete root;
  SUCCEED();
}
