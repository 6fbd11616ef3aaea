#include "cli/ScanSource.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/CliOptions.h"
#include "cli/CliText.h"
#include "cli/ProgressCallbacks.h"
#include "cli/TerminalText.h"
#include "fs/FileSystemTypes.h"
#include "partition/PartitionTableAnalyze.h"
#include "storage/RescueMapFile.h"

std::vector<PartitionEntry> PartitionEntriesOf(IStorageDev* disk) {
  std::vector<PartitionRecord> records;
  AnalysePartitionTable(disk, records);
  std::vector<PartitionEntry> entries;
  for (const PartitionRecord& r : records) entries.push_back({r.fileSystemType, r.startSector, r.length});
  return entries;
}

namespace {

constexpr int kTextOutOfMemory = 3029;
constexpr int kTextReadWithMap = 3469;
constexpr int kTextNotItsMap = 3470;

bool IsNumber(const std::string& text) {
  return !text.empty() && text.size() < 4 && text.find_first_not_of("0123456789") == std::string::npos;
}

// A number of "devices": the whole disk with the device list's partitions,
// or one device with its record as the chosen entry.
int OpenNumbered(const std::string& source, ScannedSource* out, std::vector<PartitionEntry>* entries,
                 PartitionEntry* chosen, bool* hasChosen, std::string* error) {
  out->catalog.Load();
  const size_t number = std::stoul(source);
  if (number < 1 || number > out->catalog.Count()) {
    *error = "there is no device " + source + " (see quillmark-recover devices)";
    return EXIT_DEVICE_OR_TARGET;
  }
  if (out->catalog.IsDisk(number)) {
    CDiskDev* disk = out->catalog.Disk(number);
    out->device = disk;
    out->path = disk->GetPath();
    out->name = source + " (" + out->path + ")";
    *entries = out->catalog.EntriesOf(disk);
    return EXIT_DONE;
  }
  const DeviceRecord& record = out->catalog.Device(number);
  out->device = record.device.get();
  out->path = out->catalog.DiskPathOf(record);
  out->name = source + " (" + FileSystemNameA(record.fileSystemType) + " on " + out->path + ")";
  *chosen = {record.fileSystemType, 0, out->device->GetSectorCount()};
  *hasChosen = true;
  return EXIT_DONE;
}

// An image made with a map (ours or ddrescue's) reads the sectors the map
// does not mark rescued as unreadable; the user is told either way.
void UseMapOf(CDiskDev* image) {
  const std::string map = qm::MapPathBeside(image->GetPath());
  switch (qm::UseMapBeside(image)) {
    case qm::MapBeside::LOADED:
      if (const SectorRanges& bad = image->Unreadable(); !bad.Empty()) {
        std::printf("%s\n", CliText(kTextReadWithMap, {TerminalText(map), std::to_string(bad.SectorCount()),
                                                        std::to_string(bad.Ranges().size())})
                                .c_str());
      }
      break;
    case qm::MapBeside::UNUSABLE:
      std::fprintf(stderr, "quillmark-recover: %s\n", CliText(kTextNotItsMap, {TerminalText(map)}).c_str());
      break;
    case qm::MapBeside::NONE: break;
  }
}

int OpenPath(const std::string& source, ScannedSource* out, std::vector<PartitionEntry>* entries,
             std::string* error) {
  struct stat st {};
  if (stat(source.c_str(), &st) != 0) {
    *error = "cannot open " + source + ": " + std::strerror(errno);
    return EXIT_DEVICE_OR_TARGET;
  }
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
    *error = source + " is neither a disk image nor a block device";
    return EXIT_DEVICE_OR_TARGET;
  }
  out->path = source;
  out->name = source;
  out->disk = std::make_unique<CDiskDev>(source);
  if (!out->disk->IsOpen()) {
    *error = "cannot open " + source + ": " + std::strerror(errno) +
             (errno == EACCES ? " (reading a device needs root or the disk group)" : "");
    return EXIT_DEVICE_OR_TARGET;
  }
  out->device = out->disk.get();
  if (out->device->GetSectorCount() > 0) {
    UseMapOf(out->disk.get());
    *entries = PartitionEntriesOf(out->device);
  }
  return EXIT_DONE;
}

}  // namespace

int OpenSource(const std::string& source, ScannedSource* out, std::vector<PartitionEntry>* entries,
               PartitionEntry* chosen, bool* hasChosen, std::string* error) {
  *hasChosen = false;
  int code = IsNumber(source) && access(source.c_str(), F_OK) != 0
                 ? OpenNumbered(source, out, entries, chosen, hasChosen, error)
                 : OpenPath(source, out, entries, error);
  if (code != EXIT_DONE) return code;
  if (!out->device || out->device->GetSectorCount() == 0) {
    *error = out->name + " is empty (no medium?)";
    return EXIT_DEVICE_OR_TARGET;
  }
  return EXIT_DONE;
}

int ScanSource(const std::string& source, ProgressLine& line, ScannedSource* out, std::string* error) {
  std::vector<PartitionEntry> entries;
  PartitionEntry chosen;
  bool hasChosen = false;
  int code = OpenSource(source, out, &entries, &chosen, &hasChosen, error);
  if (code != EXIT_DONE) return code;

  CliScanCallback scan(line);
  CliBuildCallback build(line);
  ScanProgress progress{&scan, &build};
  out->root.reset(BuildRootFileNode(out->device, hasChosen ? &chosen : nullptr, entries, progress, &out->report));
  line.Finish();
  out->statistics = scan.Statistics();
  out->seconds = scan.Seconds();
  if (out->report.cancelled) return EXIT_CANCELLED;
  if (out->report.outOfMemory) {
    *error = CliText(kTextOutOfMemory);
    return EXIT_DEVICE_OR_TARGET;
  }
  if (!out->root) {
    *error = "the scan of " + out->name + " gave no result";
    return EXIT_DEVICE_OR_TARGET;
  }
  return EXIT_DONE;
}
