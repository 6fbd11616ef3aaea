/*
 * Turns what the user named into an open, read-only device and scans it into a file tree.
 * OpenSource chooses between a device list number and a path, filling ScannedSource with the
 * device, the objects that own it and a display name, and ScanInputs with the partitions to scan.
 * ScanOpened must follow a successful OpenSource, since it reads out->device and stores the tree,
 * report and timing back into the same ScannedSource.
 */
#include "cli/ScanSource.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/TextIds.h"
#include "cli/CliOptions.h"
#include "cli/CliText.h"
#include "cli/ProgressCallbacks.h"
#include "cli/TerminalText.h"
#include "fs/FileSystemTypes.h"
#include "partition/PartitionTableAnalyze.h"
#include "storage/RescueMapFile.h"
#include "storage/enum/QueryDiskDescription.h"
#include "storage/enum/SysfsView.h"

// Reads the device's own partition table and keeps only each record's file system type, start
// sector and length; a disk with no recognised table gives an empty list.
std::vector<PartitionEntry> PartitionEntriesOf(IStorageDev* disk) {
  std::vector<PartitionRecord> records;
  AnalysePartitionTable(disk, records);
  std::vector<PartitionEntry> entries;
  for (const PartitionRecord& r : records) entries.push_back({r.fileSystemType, r.startSector, r.length});
  return entries;
}

namespace {

// One to three decimal digits only, so "7" and "042" pass while "", "1234" and "-1" do not; the
// cap also keeps std::stoul far from overflow.
bool IsNumber(const std::string& text) {
  return !text.empty() && text.size() < 4 && text.find_first_not_of("0123456789") == std::string::npos;
}

// A number of "devices": the whole disk with the device list's partitions,
// or one device with its record as the chosen entry.
int OpenNumbered(const std::string& source, ScannedSource* out, ScanInputs* inputs, std::string* error) {
  out->catalog.Load();
  const size_t number = std::stoul(source);
  // List numbers start at 1, so "0" and anything above the count, such as "5" with four entries,
  // are refused.
  if (number < 1 || number > out->catalog.Count()) {
    *error = "there is no device " + source + " (see quillmark-recover devices)";
    return EXIT_DEVICE_OR_TARGET;
  }
  // A whole disk serves as its own hardware, and the scan gets the partitions the device list
  // holds for it.
  if (out->catalog.IsDisk(number)) {
    CDiskDev* disk = out->catalog.Disk(number);
    out->device = disk;
    out->hardware = disk;
    out->path = disk->GetPath();
    out->name = source + " (" + out->path + ")";
    inputs->entries = out->catalog.EntriesOf(disk);
    return EXIT_DONE;
  }
  // A single device, whose object its record in the catalog owns; out->device only borrows it.
  const DeviceRecord& record = out->catalog.Device(number);
  out->device = record.device.get();
  out->path = out->catalog.DiskPathOf(record);
  out->name = source + " (" + FileSystemNameA(record.fileSystemType) + " on " + out->path + ")";
  // A partition of one disk can be found again by its place on that disk.
  if (record.extents.size() == 1 && record.extents[0].disk) {
    out->hardware = record.extents[0].disk;
    out->startSector = record.extents[0].startSector;
  }
  // The device is the partition itself, so the chosen entry starts at its sector 0 and spans all
  // of it, e.g. start 0, length 2048 for a 2048-sector volume.
  inputs->chosen = {record.fileSystemType, 0, out->device->GetSectorCount()};
  inputs->hasChosen = true;
  return EXIT_DONE;
}

// An image made with a map (ours or ddrescue's) reads the sectors the map
// does not mark rescued as unreadable; the user is told either way.
void UseMapOf(CDiskDev* image) {
  const std::string map = qm::MapPathBeside(image->GetPath());
  switch (qm::UseMapBeside(image)) {
    case qm::MapBeside::LOADED:
      if (const SectorRanges& bad = image->Unreadable(); !bad.Empty()) {
        std::printf("%s\n", CliText(qm::text::kReadWithItsMapThe, {TerminalText(map), std::to_string(bad.SectorCount()),
                                                        std::to_string(bad.Ranges().size())})
                                .c_str());
      }
      break;
    case qm::MapBeside::UNUSABLE:
      std::fprintf(stderr, "quillmark-recover: %s\n", CliText(qm::text::kIsNotAMapOf, {TerminalText(map)}).c_str());
      break;
    case qm::MapBeside::NONE: break;
  }
}

int OpenPath(const std::string& source, ScannedSource* out, ScanInputs* inputs, std::string* error) {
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
  out->hardware = out->disk.get();
  // An empty medium skips the map and the partition table; OpenSource then reports it as empty.
  if (out->device->GetSectorCount() > 0) {
    UseMapOf(out->disk.get());
    inputs->entries = PartitionEntriesOf(out->device);
  }
  return EXIT_DONE;
}

}  // namespace

int OpenSource(const std::string& source, ScannedSource* out, ScanInputs* inputs, std::string* error) {
  // Digits mean a list number only when no file of that name exists relative to the working
  // folder, so a file called "2" there is opened as a path.
  int code = IsNumber(source) && access(source.c_str(), F_OK) != 0 ? OpenNumbered(source, out, inputs, error)
                                                                   : OpenPath(source, out, inputs, error);
  if (code != EXIT_DONE) return code;
  // Checked after either branch, so a numbered entry with no sectors is refused like an empty
  // image or drive.
  if (!out->device || out->device->GetSectorCount() == 0) {
    *error = out->name + " is empty (no medium?)";
    return EXIT_DEVICE_OR_TARGET;
  }
  return EXIT_DONE;
}

int ScanOpened(const ScanInputs& inputs, ProgressLine& line, ScannedSource* out, std::string* error) {
  CliScanCallback scan(line);
  CliBuildCallback build(line);
  ScanProgress progress{&scan, &build};
  out->root.reset(
      BuildRootFileNode(out->device, inputs.hasChosen ? &inputs.chosen : nullptr, inputs.entries, progress, &out->report));
  line.Finish();
  out->statistics = scan.Statistics();
  out->seconds = scan.Seconds();
  if (out->report.cancelled) return EXIT_CANCELLED;
  if (out->report.outOfMemory) {
    *error = CliText(qm::text::kOutOfMemoryTheScan);
    return EXIT_DEVICE_OR_TARGET;
  }
  if (!out->root) {
    *error = "the scan of " + out->name + " gave no result";
    return EXIT_DEVICE_OR_TARGET;
  }
  // UINT64_MAX means the device answered to the end; any other value is noted but still returns
  // EXIT_DONE with the partial tree, e.g. a stop at sector 2048 shows 1048576 bytes.
  if (out->report.stoppedAt != UINT64_MAX) {
    out->stoppedError = CliText(qm::text::kStoppedAnsweringAtOf,
                                {out->name, SizeText(out->report.stoppedAt * 512),
                                 SizeText(out->device->GetSectorCount() * 512)});
  }
  return EXIT_DONE;
}

void DiskHardware(const ScannedSource& source, std::string* model, std::string* serial) {
  model->clear();
  serial->clear();
  DiskDescription d;
  // No hardware means a numbered device that is not one extent of a disk; images and failed
  // queries also leave both texts empty.
  if (!source.hardware || source.hardware->IsImageFile() || !QueryDiskDescription(*source.hardware, &d, SysfsView())) {
    return;
  }
  *model = ModelText(d);
  *serial = d.serial;
}

qm::SourceIdentity IdentityOf(const ScannedSource& source) {
  qm::SourceIdentity id;
  // A relative image path would not lead back to it from another folder.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(source.path, ec);
  id.path = ec ? source.path : absolute.string();
  id.startSector = source.startSector;
  id.sectorCount = source.device->GetSectorCount();
  id.deviceType = source.device->GetDeviceType();
  DiskHardware(source, &id.model, &id.serial);
  id.fingerprint = qm::ReadFingerprint(source.device);
  return id;
}
