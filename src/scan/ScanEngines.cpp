/*
 * Appends to the caller's list without clearing it, in a fixed order: FAT, NTFS, exFAT, then the
 * signature engine; with rawFilesOnly set and recoverRawFiles clear, nothing is appended at all.
 */
#include "scan/ScanEngines.h"

#include "fs/ScanOptions.h"
#include "fs/exfat/ExFATSearchController.h"
#include "fs/fat/FATSearchController.h"
#include "raw/RAWSearchController.h"

void CreateScanEngines(EngineList& engines) {
  const ScanOptions& options = GetScanOptions();
  if (!options.rawFilesOnly) {
    engines.push_back(std::make_unique<CFATSearchController>());
    engines.push_back(NewNtfsEngine());
    engines.push_back(std::make_unique<qm::exfat::CExFATSearchController>());
  }
  if (options.recoverRawFiles) engines.push_back(std::make_unique<CRAWSearchController>());
}
