/*
 * Carved files inside the partition are indexed by the low 16 bits of their start sector, and then
 * the tree is walked. For each qualifying deleted file, every carved file of the same type whose
 * start agrees in those bits gets a copy node placed after the file. The copy is one run from the
 * carved start, as long as the file's size needs.
 */
#include "scan/AlternativeCopies.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fs/FileNode.h"
#include "fs/SearchedPartitionInfo.h"
#include "raw/FileTypeTable.h"

namespace {

// The type code comes from the text after the last dot; a name with no dot gives 0, which the
// caller treats as no type and skips.
int32_t TypeOfName(const std::wstring& name) {
  size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return 0;
  return GetFileTypeTable().CodeFromExtension(std::wstring_view(name).substr(dot + 1));
}

// "a.tar.gz" gives "a.tar#2.gz"; a name with no dot gets "#2" at its end.
std::wstring CopyName(const std::wstring& name) {
  size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return name + L"#2";
  return name.substr(0, dot) + L"#2" + name.substr(dot);
}

std::unique_ptr<IFileProperties> CopyRecord(const IFileProperties& r, uint64_t unit, uint64_t units) {
  auto copy = std::make_unique<CCommonFileProperties>();
  copy->SetName(CopyName(r.GetName()));
  copy->SetSize(r.GetSize());
  copy->SetAttributes(r.GetAttributes());
  copy->SetCreationTime(r.GetCreationTime());
  copy->SetModificationTime(r.GetModificationTime());
  copy->SetAccessTime(r.GetAccessTime());
  copy->SetState(static_cast<uint8_t>(r.GetState()));
  copy->SetCheckState(r.GetCheckState());
  copy->SetMark(r.GetMark());
  auto runs = std::make_unique<CFATDataRunList>();
  runs->AddRun(unit, units);
  copy->SetDataRunList(std::move(runs));
  return copy;
}

}  // namespace

int AddAlternativeCopies(CFileNode* subtree, const CSearchedPartitionInfo& p, const CRawFileSet& carved) {
  const uint64_t spc = p.sectorsPerCluster;
  if (spc == 0) return 0;
  const uint64_t end = p.bootSector + p.sectorCount;
  std::multimap<uint16_t, const CRawFileInfo*> byLowBits;
  for (const auto& [start, info] : carved.Records()) {
    // Only starts past the cluster base and no later than the partition's end are kept. The key is
    // the start cut to 16 bits, so starts 65536 apart share a key.
    if (start > p.unitBaseSector && start <= end) byLowBits.emplace(static_cast<uint16_t>(start), info.get());
  }
  if (byLowBits.empty()) return 0;

  int added = 0;
  std::vector<CFileNode*> chains{subtree->GetFirstChild()};
  while (!chains.empty()) {
    CFileNode* n = chains.back();
    chains.pop_back();
    while (n) {
      // Taken before any insertion, so the copies added after n are never walked themselves.
      CFileNode* next = n->GetNextSibling();
      const IFileProperties* r = n->GetRecord();
      if (r && r->IsDirectory()) {
        if (n->GetFirstChild() && n->GetFileSystemType() != FS_RAW) {
          chains.push_back(n->GetFirstChild());
        }
        n = next;
        continue;
      }
      IDataRunList* runs = r ? r->GetDataRunList() : nullptr;
      const int32_t type = r ? TypeOfName(r->GetName()) : 0;
      if (!runs || runs->Runs().empty() || type == 0 || !(r->GetState() & STATE_DELETED) ||
          runs->Runs().front().start > 0xFFFF - 2) {
        n = next;
        continue;
      }
      // Example: unit base 8192, 8 sectors per cluster, first cluster 100 give expected sector
      // 8992. A carved file at 74528 has the same low 16 bits, since 74528 - 65536 = 8992.
      const uint64_t expected = p.unitBaseSector + spc * runs->Runs().front().start;
      const CRawFileInfo* atExpected = carved.Find(expected);
      if (atExpected && atExpected->fileType == type) {
        n = next;
        continue;
      }
      CFileNode* after = n;
      auto range = byLowBits.equal_range(static_cast<uint16_t>(expected));
      for (auto it = range.first; it != range.second; ++it) {
        const CRawFileInfo* c = it->second;
        if (c->startSector == expected || c->fileType != type) continue;
        // Continuing the example: the unit is (74528 - 8192) / 8 = 8292, and a 10000-byte file
        // with 4096-byte clusters needs 3 units.
        const uint64_t unit = (c->startSector - p.unitBaseSector) / spc;
        const uint64_t units = (r->GetSize() + spc * 512 - 1) / (spc * 512);
        auto* copy = new CFileNode(CopyRecord(*r, unit, units));
        n->GetParent()->InsertChildAfter(after, copy);
        after = copy;
        ++added;
      }
      n = next;
    }
  }
  return added;
}
