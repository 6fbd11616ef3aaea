#include "scan/ScanEngines.h"

#include "fs/ScanOptions.h"
#include "raw/RAWSearchController.h"

void CreateScanEngines(EngineList& engines) {
  const ScanOptions& options = GetScanOptions();
  if (options.recoverRawFiles) engines.push_back(std::make_unique<CRAWSearchController>());
}
