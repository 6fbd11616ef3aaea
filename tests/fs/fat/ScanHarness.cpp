#include "ScanHarness.h"

#include "fs/FileSystemSearchController.h"
#include "scan/IntelligentSearchController.h"

ScanResult ScanDevice(IStorageDev* device, const std::vector<IFileSystemSearchController*>& engines) {
  CIntelligentSearchController controller;
  controller.SetDevice(device);
  for (auto* e : engines) controller.AddEngine(e);
  controller.Run(nullptr);
  ScanResult result;
  result.statistics = controller.Statistics();
  std::vector<CSearchedPartitionInfo*> found;
  for (auto* e : engines) e->CollectPartitions(found);
  for (auto* p : found) result.partitions.emplace_back(p);
  return result;
}
