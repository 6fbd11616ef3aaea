/*
 * Runs one sweep over the device with every engine and copies what the sweep met into damage when
 * asked. Only then does it collect each engine's partitions and rank them.
 */
#include "scan/CombinedScan.h"

#include "fs/IFileSystemSearchController.h"
#include "scan/IntelligentSearchController.h"
#include "scan/RankPartitions.h"

void RunCombinedScan(IStorageDev* device, const std::vector<IFileSystemSearchController*>& engines,
                     std::vector<CSearchedPartitionInfo*>& out, IIntelligentSearchCallback* callback,
                     SweepDamage* damage) {
  CIntelligentSearchController controller;
  controller.SetDevice(device);
  for (auto* e : engines) controller.AddEngine(e);
  controller.Run(callback);
  if (damage) {
    damage->unreadable = controller.Unreadable();
    damage->outOfMemory = controller.OutOfMemory();
    damage->stoppedAt = controller.StoppedAt();
  }
  for (auto* e : engines) e->CollectPartitions(out);
  RankPartitions(out);
}
