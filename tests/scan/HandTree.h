// Trees of found files built by hand over fixture images whose layout the
// fixture script wrote down, so the writer can be tested on real volumes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fs/FileNode.h"
#include "fs/FileProperties.h"

namespace handtree {

// Each record is marked CHECK_FULL, so the writer treats the node as ticked. A null run list
// stands for a folder or a file with no extents.
inline std::unique_ptr<CCommonFileProperties> Record(const std::wstring& name, uint64_t size, uint16_t attributes,
                                                     std::unique_ptr<IDataRunList> runs = nullptr) {
  auto r = std::make_unique<CCommonFileProperties>();
  r->SetName(name);
  r->SetSize(size);
  r->SetAttributes(attributes);
  r->SetDataRunList(std::move(runs));
  r->SetCheckState(CHECK_FULL);
  return r;
}

// The caller owns the returned node; the tests hand it to a unique_ptr. The record has size 0 and
// the directory attribute. base and sectorsPerUnit tell the writer where allocation unit 0 starts
// and how many sectors each unit has.
inline CFileSystemNode* FileSystemRoot(const std::wstring& name, uint64_t base, int sectorsPerUnit, int type) {
  auto* fs = new CFileSystemNode(Record(name, 0, ATTR_DIRECTORY));
  fs->SetLocation(base, sectorsPerUnit);
  fs->SetFileSystemType(type);
  return fs;
}

// AppendChild hands the node to parent. The returned raw pointer stays usable for adding children
// below it.
inline CFileNode* Folder(CFileNode* parent, const std::wstring& name) {
  auto* n = new CFileNode(Record(name, 0, ATTR_DIRECTORY));
  parent->AppendChild(n);
  return n;
}

// Ownership works as in Folder. The attributes default to archive, so only callers that pass other
// bits get a read-only file.
inline CFileNode* File(CFileNode* parent, const std::wstring& name, uint64_t size,
                       std::unique_ptr<IDataRunList> runs, uint16_t attributes = ATTR_ARCHIVE) {
  auto* n = new CFileNode(Record(name, size, attributes, std::move(runs)));
  parent->AppendChild(n);
  return n;
}

// The folder node for a path like "DCIM/100CANON", made on first use.
inline CFileNode* FolderFor(CFileNode* root, const std::string& folderPath, std::map<std::string, CFileNode*>& made) {
  // An empty path means the root itself, which ends the recursion for top-level entries.
  if (folderPath.empty()) return root;
  auto it = made.find(folderPath);
  if (it != made.end()) return it->second;
  std::filesystem::path p(folderPath);
  // Parents are made first: "DCIM/100CANON" makes "DCIM", then "100CANON" inside it. The map stops
  // a second file in the same folder from making a duplicate folder.
  CFileNode* parent = FolderFor(root, p.parent_path().string(), made);
  CFileNode* folder = Folder(parent, std::wstring(p.filename().wstring()));
  made[folderPath] = folder;
  return folder;
}

// runs keeps the extent text unparsed. It is empty for a file without extents.
struct LayoutFile {
  std::string path;
  uint64_t size = 0;
  std::string runs;
  bool deleted = false;
};

// Lines PATH|SIZE|RUNS[|DELETED]; a first line "base N" gives the base.
inline std::vector<LayoutFile> ReadLayout(const std::string& file, uint64_t* base) {
  std::vector<LayoutFile> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // rfind at position 0 tests for a prefix. base may be null when the caller does not want it.
    if (line.rfind("base ", 0) == 0) {
      if (base) *base = std::stoull(line.substr(5));
      continue;
    }
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string part;
    while (std::getline(ss, part, '|')) f.push_back(part);
    // Lines with fewer than three fields, blank ones included, are skipped. A size that is not a
    // number makes stoull throw.
    if (f.size() < 3) continue;
    out.push_back({f[0], std::stoull(f[1]), f[2], f.size() > 3 && f[3] == "1"});
  }
  return out;
}

// "5-12 19" (FAT clusters, first cluster 2) as allocation units.
inline std::unique_ptr<IDataRunList> FatRuns(const std::string& text) {
  auto runs = std::make_unique<CFATDataRunList>();
  std::stringstream ss(text);
  std::string range;
  while (ss >> range) {
    size_t dash = range.find('-');
    uint64_t first = std::stoull(range.substr(0, dash));
    uint64_t last = dash == std::string::npos ? first : std::stoull(range.substr(dash + 1));
    // FAT cluster numbers start at 2, so cluster 5 is unit 3. "5-12" becomes 8 units from unit 3,
    // and a lone "19" becomes 1 unit from unit 17.
    runs->AddRun(first - 2, last - first + 1);
  }
  return runs;
}

// "2560:3 x:13" (NTFS LCN:LENGTH, x for a hole).
inline std::unique_ptr<IDataRunList> NtfsRuns(const std::string& text) {
  auto runs = std::make_unique<CNoneResidentNTFSDataRunList>();
  std::stringstream ss(text);
  std::string run;
  while (ss >> run) {
    size_t colon = run.find(':');
    std::string lcn = run.substr(0, colon);
    uint64_t count = std::stoull(run.substr(colon + 1));
    // A hole is stored with kSparseRunStart in place of an LCN. "2560:3" is 3 clusters from
    // cluster 2560.
    runs->AddRun(lcn == "x" ? kSparseRunStart : std::stoull(lcn), count);
  }
  return runs;
}

}  // namespace handtree
