// Scans an image with the exFAT and signature engines as the combined scan
// does, builds the tree of a found exFAT volume, and reads what the tree
// says back: paths, records and bytes by extents.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/WideText.h"
#include "fs/FileNode.h"
#include "fs/FileTime.h"
#include "fs/RawFileInfo.h"
#include "fs/exfat/ExFATSearchController.h"
#include "raw/RAWSearchController.h"
#include "scan/IntelligentSearchController.h"
#include "scan/RankPartitions.h"
#include "storage/IStorageDev.h"

namespace exfattest {

using qm::exfat::CExFATSearchController;
using qm::exfat::CExFATSearchedPartitionInfo;

// Holds what one scan leaves behind. The iterator is built from carved, and the engine is handed
// the iterator, so declaration order matters: members are built top to bottom and destroyed in
// reverse, so each pointer outlives its user. All three sit on the heap, so moving a Scan out of
// ScanImage keeps those pointers valid.
struct Scan {
  std::unique_ptr<CRawFileSet> carved = std::make_unique<CRawFileSet>();
  std::unique_ptr<SetIterator> iterator = std::make_unique<SetIterator>(carved.get());
  std::unique_ptr<CExFATSearchController> engine = std::make_unique<CExFATSearchController>();
  ScanStatistics statistics;
  std::vector<std::unique_ptr<CSearchedPartitionInfo>> partitions;  // ranked, best first

  // Null when nothing was found, or when the top-ranked partition is not an exFAT one.
  CExFATSearchedPartitionInfo* Best() const {
    return partitions.empty() ? nullptr : dynamic_cast<CExFATSearchedPartitionInfo*>(partitions.front().get());
  }
};

inline Scan ScanImage(IStorageDev* device, bool carve = true) {
  Scan scan;
  CRAWSearchController raw;
  // Both engines share one iterator. Files carved by the signature engine therefore land in
  // scan.carved, which outlives the local raw controller.
  scan.engine->SetRawFileSet(scan.iterator.get());
  raw.SetRawFileSet(scan.iterator.get());
  CIntelligentSearchController controller;
  controller.SetDevice(device);
  controller.AddEngine(scan.engine.get());
  // With carve false only the exFAT engine runs, and carved stays empty.
  if (carve) controller.AddEngine(&raw);
  controller.Run(nullptr);
  scan.statistics = controller.Statistics();
  std::vector<CSearchedPartitionInfo*> found;
  // found is ranked in place and then adopted, so from here scan.partitions owns and deletes each
  // partition.
  scan.engine->CollectPartitions(found);
  RankPartitions(found);
  for (CSearchedPartitionInfo* p : found) scan.partitions.emplace_back(p);
  return scan;
}

inline std::unique_ptr<CFileNode> BuildTree(Scan& scan, IStorageDev* device, CSearchedPartitionInfo* partition,
                                            IDIRBuildCallback* callback = nullptr) {
  // The returned node becomes the caller's to own. callback may be left null.
  return std::unique_ptr<CFileNode>(
      scan.engine->BuildDirectoryTree(partition, device, 0, nullptr, nullptr, callback));
}

inline bool IsRawFolder(const CFileNode* n) {
  // The record is checked for null first, so a node without a record is never a raw folder.
  return n->GetRecord() && (n->GetRecord()->GetState() & STATE_RAW_FOLDER);
}

// Every node below root but the "Raw Files" subtree, by its UTF-8 path.
inline std::map<std::string, const CFileNode*> Paths(const CFileNode* root) {
  // visit is a std::function so that the lambda can call itself. A raw folder is never entered, so
  // its whole subtree is left out.
  std::map<std::string, const CFileNode*> out;
  std::function<void(const CFileNode*, const std::string&)> visit = [&](const CFileNode* folder,
                                                                      const std::string& prefix) {
    for (const CFileNode* c = folder->GetFirstChild(); c; c = c->GetNextSibling()) {
      if (IsRawFolder(c)) continue;
      const std::string path = prefix + WideToUtf8(c->GetName());
      // A later sibling with the same UTF-8 path replaces an earlier one.
      out[path] = c;
      if (c->IsFolder()) visit(c, path + "/");
    }
  };
  visit(root, "");
  return out;
}

// The file's bytes as its extents give them (sparse runs read as zeros),
// at most its size.
inline std::vector<uint8_t> ReadByExtents(IStorageDev* device, const CFileNode* node) {
  std::vector<uint8_t> out;
  uint64_t base = 0;
  int unit = 0;
  node->GetLocation(&base, &unit);
  IDataRunList* runs = node->GetRecord()->GetDataRunList();
  const uint64_t size = node->GetRecord()->GetSize();
  // Returns empty when the node has no run list or no positive cluster size in sectors.
  if (!runs || unit <= 0) return out;
  for (const DataRun& run : runs->Runs()) {
    for (uint64_t i = 0; i < run.count && out.size() < size; ++i) {
      // A cluster is unit sectors of 512 bytes. With unit 8 and size 5000, two 4096-byte clusters
      // are read and the trim below cuts 8192 bytes to 5000. Once size is covered, later runs are
      // still visited but read nothing.
      std::vector<uint8_t> cluster(uint64_t(unit) * 512, 0);
      // A cluster's sector is base plus its cluster index times unit. A sparse run leaves the
      // zero-filled buffer as it is.
      if (run.start != kSparseRunStart) device->ReadSectors(cluster.data(), base + (run.start + i) * unit, unit);
      out.insert(out.end(), cluster.begin(), cluster.end());
    }
  }
  if (out.size() > size) out.resize(size);
  return out;
}

inline uint64_t ExtentClusters(const CFileNode* node) {
  uint64_t n = 0;
  // Sparse runs count too. A node without a run list gives 0.
  if (IDataRunList* runs = node->GetRecord()->GetDataRunList())
    for (const DataRun& r : runs->Runs()) n += r.count;
  return n;
}

// Lines of a manifest beside a fixture, split at tabs.
inline std::vector<std::vector<std::string>> ReadTable(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    // An empty line gives no field and is dropped, as is a last empty field after a trailing tab.
    // A missing file gives no rows.
    if (!cols.empty()) rows.push_back(cols);
  }
  return rows;
}

// std::stoll throws on text that is not a number.
inline uint64_t FileTime(const std::string& unixSeconds) { return FileTimeFromUnix(std::stoll(unixSeconds)); }

}  // namespace exfattest
