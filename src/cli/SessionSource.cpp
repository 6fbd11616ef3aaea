/*
 * Reopens the source of a saved scan through OpenSource and compares it with the identity the scan
 * recorded.
 */
#include "cli/SessionSource.h"

#include "cli/CliOptions.h"
#include "storage/PartitionDevice.h"

int OpenSavedSource(const qm::SourceIdentity& saved, const std::string& named, ScannedSource* out,
                    std::string* error) {
  ScanInputs unused;
  const std::string source = named.empty() ? saved.path : named;
  if (int code = OpenSource(source, out, &unused, error); code != EXIT_DONE) return code;
  const uint64_t sectors = out->device->GetSectorCount();
  // Narrowed only when sizes differ and the saved range fits; start <= sectors is tested first so
  // the subtraction cannot wrap, e.g. 1000 sectors take start 100 with count 900, not 901.
  if (sectors != saved.sectorCount && saved.startSector > 0 && out->device->GetDeviceType() == DEVICE_DISK &&
      saved.startSector <= sectors && saved.sectorCount <= sectors - saved.startSector) {
    out->window = std::make_unique<CPartitionDevice>(out->device, saved.startSector, saved.sectorCount);
    out->device = out->window.get();
    out->startSector = saved.startSector;
    out->name += " at sector " + std::to_string(saved.startSector);
  }
  return EXIT_DONE;
}

std::vector<std::wstring> DifferencesFrom(const qm::SourceIdentity& saved, const ScannedSource& source) {
  std::string model, serial;
  DiskHardware(source, &model, &serial);
  return qm::SourceDifferences(saved, source.device, model, serial);
}
