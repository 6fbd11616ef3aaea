/*
 * Runs the scan the way the application does and collects its results. ScanDevice gives the
 * combined controller the device and engines, runs one sweep, then gathers each engine's
 * partitions in engine order and takes ownership of them. ScanAndBuildFat wires a FAT and a raw
 * engine to one shared carved-file iterator, ranks the partitions ScanDevice returns and builds
 * the tree of the first FAT partition.
 */
#include "ScanHarness.h"

#include "fs/FileNode.h"
#include "fs/IFileSystemSearchController.h"
#include "fs/RawFileInfo.h"
#include "fs/fat/FATSearchController.h"
#include "raw/RAWSearchController.h"
#include "scan/IntelligentSearchController.h"
#include "scan/RankPartitions.h"

ScanResult ScanDevice(IStorageDev* device, const std::vector<IFileSystemSearchController*>& engines) {
  CIntelligentSearchController controller;
  controller.SetDevice(device);
  for (auto* e : engines) controller.AddEngine(e);
  // The sweep runs here, so partitions are collected only after it ends.
  controller.Run(nullptr);
  ScanResult result;
  result.statistics = controller.Statistics();
  std::vector<CSearchedPartitionInfo*> found;
  for (auto* e : engines) e->CollectPartitions(found);
  for (auto* p : found) result.partitions.emplace_back(p);
  return result;
}

BuiltTree ScanAndBuildFat(IStorageDev* device, IDIRBuildCallback* callback) {
  CRawFileSet carved;
  SetIterator iterator(&carved);
  CFATSearchController fat;
  CRAWSearchController raw;
  // Both engines get the same iterator over carved; carvedFiles is read from carved once the scan
  // has run.
  fat.SetRawFileSet(&iterator);
  raw.SetRawFileSet(&iterator);
  ScanResult scan = ScanDevice(device, {&fat, &raw});
  std::vector<CSearchedPartitionInfo*> ranked;
  for (auto& p : scan.partitions) ranked.push_back(p.get());
  RankPartitions(ranked);
  BuiltTree built;
  built.carvedFiles = carved.Size();
  // Only the first FAT partition in ranked order is built; others are skipped, and when none is
  // FAT both root and partition stay null.
  for (CSearchedPartitionInfo* p : ranked) {
    auto* candidate = dynamic_cast<CFATSearchedPartitionInfo*>(p);
    if (!candidate) continue;
    built.root.reset(fat.BuildDirectoryTree(candidate, device, 0, nullptr, nullptr, callback));
    // The partition is copied because scan, which owns the originals, is destroyed on return.
    built.partition = std::make_unique<CFATSearchedPartitionInfo>(*candidate);
    break;
  }
  return built;
}
