// Runs the signature engine over a device the way a scan does (through the
// read-ahead ring) and gives access to what it carved.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fs/RawFileInfo.h"
#include "fs/ScanStatistics.h"
#include "raw/RAWSearchController.h"
#include "scan/IntelligentSearchController.h"
#include "storage/IStorageDev.h"

struct Carving {
  CRawFileSet set;
  SetIterator iterator{&set};
  ScanStatistics statistics;
  std::unique_ptr<CRAWSearchController> engine = std::make_unique<CRAWSearchController>();

  bool Run(IStorageDev* device) {
    engine->SetRawFileSet(&iterator);
    CIntelligentSearchController controller;
    controller.SetDevice(device);
    controller.AddEngine(engine.get());
    if (controller.Run(nullptr) != 1) return false;
    statistics = controller.Statistics();
    return true;
  }
};

// The bytes of a carved file, read back from the device.
inline std::vector<uint8_t> CarvedBytes(IStorageDev* device, const CRawFileInfo& info) {
  uint64_t sectors = (info.size + kSectorSize - 1) / kSectorSize;
  std::vector<uint8_t> bytes(sectors * kSectorSize);
  if (sectors == 0 || !device->ReadSectors(bytes.data(), info.startSector, sectors)) return {};
  bytes.resize(info.size);
  return bytes;
}

struct ManifestLine {
  std::string name;
  int32_t type = 0;
  uint64_t startSector = 0;
  int64_t size = 0;
};

// NAME TYPE START_SECTOR SIZE per line.
inline std::vector<ManifestLine> ReadManifest(const std::string& path) {
  std::vector<ManifestLine> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    ManifestLine m;
    if (fields >> m.name >> m.type >> m.startSector >> m.size) lines.push_back(m);
  }
  return lines;
}
