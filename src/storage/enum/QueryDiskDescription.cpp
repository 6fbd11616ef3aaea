/*
 * Works out a block device's bus type and its vendor, product, revision and serial number from
 * sysfs. The bus comes from the device's resolved path under the sysfs root, checked one path
 * component at a time. The attribute files read then depend on that bus: MMC and SD cards, NVMe
 * and loop devices each have their own, and every other bus uses the SCSI-style ones. Every text
 * is cleaned and cut to length, and the bus type is written back into the disk.
 */
#include "storage/enum/QueryDiskDescription.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Splits a path into its components, e.g. "devices/pci0000:00/usb1" gives "devices", "pci0000:00",
// "usb1".
std::vector<std::string> PathParts(const fs::path& path) {
  std::vector<std::string> parts;
  for (const fs::path& p : path) parts.push_back(p.string());
  return parts;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// True only for the prefix followed by at least one digit and nothing else: "usb1" and "ata12"
// match, "usb" and "usbmon" do not.
bool IsNumberedName(const std::string& part, const char* prefix) {
  if (!StartsWith(part, prefix) || part.size() == std::char_traits<char>::length(prefix)) return false;
  for (size_t i = std::char_traits<char>::length(prefix); i < part.size(); ++i)
    if (part[i] < '0' || part[i] > '9') return false;
  return true;
}

// A SATA port reports its link speed; a parallel ATA port has none.
bool HasSataLink(const fs::path& ataPort) {
  std::error_code ec;
  // An unreadable directory sets ec and iterates nothing, so the port counts as parallel ATA.
  for (const fs::directory_entry& link : fs::directory_iterator(ataPort, ec)) {
    const std::string name = link.path().filename().string();
    if (!StartsWith(name, "link")) continue;
    const std::string speed = SysfsView::ReadValue((link.path() / "ata_link" / name / "sata_spd").string());
    if (!speed.empty() && speed != "<unknown>") return true;
  }
  return false;
}

// devicePath is where the disk lies below the sysfs root.
uint32_t BusTypeOf(const std::string& name, const fs::path& sysRoot, const fs::path& devicePath,
                   const std::string& blockDir) {
  // Loop devices are named by the kernel, so their name alone settles the bus.
  if (StartsWith(name, "loop")) return BUS_FILE_BACKED_VIRTUAL;
  const std::vector<std::string> parts = PathParts(devicePath);
  // prefix grows with each component, so when an "ataN" component is met it is the full sysfs path
  // of that port.
  fs::path prefix = sysRoot;
  uint32_t found = BUS_UNKNOWN;
  for (const std::string& part : parts) {
    prefix /= part;
    // A USB component is checked before the skip below, so it wins even when a bus was found
    // higher up the path.
    if (IsNumberedName(part, "usb")) return BUS_USB;
    // Apart from USB, the first matching component decides the bus and later ones are ignored.
    if (found != BUS_UNKNOWN) continue;
    if (part == "mmc_host") {
      // The card's own type attribute separates eMMC/MMC from SD; anything other than "MMC" counts
      // as SD.
      found = SysfsView::ReadValue(blockDir + "/device/type") == "MMC" ? BUS_MMC : BUS_SD;
    } else if (part == "nvme" || StartsWith(part, "nvme-subsys")) {
      found = BUS_NVME;
    } else if (IsNumberedName(part, "ata")) {
      found = HasSataLink(prefix) ? BUS_SATA : BUS_ATA;
    } else if (StartsWith(part, "end_device-")) {
      found = BUS_SAS;
    } else if (IsNumberedName(part, "virtio") || part == "virtual") {
      found = BUS_VIRTUAL;
    } else if (IsNumberedName(part, "host")) {
      found = BUS_SCSI;
    }
  }
  return found;
}

// USB card readers keep their serial number on the USB device above the
// SCSI disk.
std::string UsbSerial(const fs::path& devicePath) {
  // Walks up from the disk towards the root and stops at the "usbN" root-hub component. The first
  // ancestor that has both a serial file and an idVendor file is the USB device.
  for (fs::path p = devicePath; p.has_relative_path() && p != p.parent_path(); p = p.parent_path()) {
    if (IsNumberedName(p.filename().string(), "usb")) break;
    const std::string serial = SysfsView::ReadValue((p / "serial").string());
    if (!serial.empty() && fs::exists(p / "idVendor")) return serial;
  }
  return {};
}

std::string Clean(const std::string& raw) { return CleanHardwareText(raw).substr(0, 259); }

}  // namespace

std::string KernelName(const CDiskDev& disk) { return fs::path(disk.GetPath()).filename().string(); }

bool QueryDiskDescription(CDiskDev& disk, DiskDescription* out, const SysfsView& system) {
  *out = DiskDescription();
  const std::string name = KernelName(disk);
  const std::string blockDir = system.BlockDir(name);
  std::error_code ec;
  if (name.empty() || !fs::exists(blockDir, ec)) return false;
  // The /sys/block entry is a link; resolving it gives the device's place under /sys/devices,
  // which the bus detection walks.
  const fs::path devicePath = fs::canonical(blockDir, ec);
  const std::string dev = blockDir + "/device/";

  // The root is resolved too, so lexically_relative compares two resolved paths and yields the
  // part below the sysfs root.
  const fs::path sysRoot = fs::canonical(system.Paths().sysRoot, ec);
  out->busType = BusTypeOf(name, sysRoot, devicePath.lexically_relative(sysRoot), blockDir);
  switch (out->busType) {
    case BUS_SD:
    case BUS_MMC:
      out->product = Clean(SysfsView::ReadValue(dev + "name"));
      out->revision = Clean(SysfsView::ReadValue(dev + "fwrev"));
      out->serial = Clean(SysfsView::ReadValue(dev + "serial"));
      break;
    case BUS_NVME:
      out->product = Clean(SysfsView::ReadValue(dev + "model"));
      out->revision = Clean(SysfsView::ReadValue(dev + "firmware_rev"));
      out->serial = Clean(SysfsView::ReadValue(dev + "serial"));
      break;
    case BUS_FILE_BACKED_VIRTUAL:
      // A loop device is shown by the file name of its backing image, without the directories.
      out->product = Clean(fs::path(SysfsView::ReadValue(blockDir + "/loop/backing_file")).filename().string());
      break;
    default:
      out->vendor = Clean(SysfsView::ReadValue(dev + "vendor"));
      out->product = Clean(SysfsView::ReadValue(dev + "model"));
      out->revision = Clean(SysfsView::ReadValue(dev + "rev"));
      out->serial = Clean(SysfsView::ReadValue(dev + "serial"));
      // When the device attribute has no serial, the block directory's own serial is tried, then
      // for USB disks the serial of the USB device above.
      if (out->serial.empty()) out->serial = Clean(SysfsView::ReadValue(blockDir + "/serial"));
      if (out->serial.empty() && out->busType == BUS_USB) out->serial = Clean(UsbSerial(devicePath));
      break;
  }
  // Hex ids such as virtio's "0x1af4" say nothing to a user.
  if (StartsWith(out->vendor, "0x")) out->vendor.clear();
  // A disk with no model text is shown under its kernel name, e.g. "sdb".
  if (out->product.empty()) out->product = name;
  out->busText = BusTypeText(out->busType);
  disk.SetBusType(static_cast<int>(out->busType));
  return true;
}
