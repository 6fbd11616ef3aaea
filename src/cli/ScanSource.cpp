#include "cli/ScanSource.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "cli/CliOptions.h"
#include "cli/ProgressCallbacks.h"
#include "partition/PartitionTableAnalyze.h"

std::vector<PartitionEntry> PartitionEntriesOf(IStorageDev* disk) {
  std::vector<PartitionRecord> records;
  AnalysePartitionTable(disk, records);
  std::vector<PartitionEntry> entries;
  for (const PartitionRecord& r : records) entries.push_back({r.fileSystemType, r.startSector, r.length});
  return entries;
}

int ScanSource(const std::string& source, ProgressLine& line, ScannedSource* out, std::string* error) {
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
  out->disk = std::make_unique<CDiskDev>(source);
  if (!out->disk->IsOpen()) {
    *error = "cannot open " + source + ": " + std::strerror(errno) +
             (errno == EACCES ? " (reading a device needs root or the disk group)" : "");
    return EXIT_DEVICE_OR_TARGET;
  }
  if (out->disk->GetSectorCount() == 0) {
    *error = source + " is empty (no medium?)";
    return EXIT_DEVICE_OR_TARGET;
  }
  out->device = out->disk.get();
  const std::vector<PartitionEntry> entries = PartitionEntriesOf(out->device);

  CliScanCallback scan(line);
  CliBuildCallback build(line);
  ScanProgress progress{&scan, &build};
  out->root.reset(BuildRootFileNode(out->device, nullptr, entries, progress, &out->report));
  line.Finish();
  out->statistics = scan.Statistics();
  out->seconds = scan.Seconds();
  if (out->report.cancelled) return EXIT_CANCELLED;
  if (!out->root) {
    *error = "the scan of " + source + " gave no result";
    return EXIT_DEVICE_OR_TARGET;
  }
  return EXIT_DONE;
}
