/*
 * Turns a disk's hardware data into display text: a bus name per number, hardware strings stripped
 * of padding, a description capped at 49 bytes without a split UTF-8 character, and a model line.
 */
#include "storage/enum/DiskDescription.h"

const char* BusTypeText(uint32_t busType) {
  switch (busType) {
    case BUS_SCSI: return "SCSI Disk Device";
    case BUS_ATAPI: return "ATAPI Bus";
    case BUS_ATA: return "ATA Bus";
    case BUS_1394: return "1394 Disk Device";
    case BUS_SSA: return "SSA Disk Device";
    case BUS_FIBRE: return "FIBER Disk Device";
    case BUS_USB: return "USB Device";
    case BUS_RAID: return "RAID Disk Device";
    default: return "";
  }
}

std::string CleanHardwareText(const std::string& raw) {
  size_t start = raw.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  std::string text = raw.substr(start);
  const size_t twoBlanks = text.find("  ");
  // Keeps the first blank of the pair, which the loop below then drops: "ACME  X " becomes "ACME".
  if (twoBlanks != std::string::npos) text.resize(twoBlanks + 1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t')) text.pop_back();
  return text;
}

std::string DescriptionText(const DiskDescription& d) {
  std::string text;
  auto add = [&text](const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += ' ';
    text += part;
  };
  // These parts are not passed through CleanHardwareText, unlike in ModelText.
  if (d.vendor.empty() || d.vendor[0] != '(') add(d.vendor);
  add(d.product);
  if (d.busType != BUS_ATA) add(d.busText);
  if (text.size() > 49) {
    text.resize(49);
    // Never leave half of a UTF-8 character at the end.
    size_t lead = text.size();
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
    // If the cut left a lead byte with fewer bytes than it announces, the lead byte goes too: a
    // 3-byte character starting at byte 47 keeps only 2 bytes, so the text ends at 47 bytes.
    if (lead > 0 && static_cast<unsigned char>(text[lead - 1]) >= 0xC0) {
      const unsigned char c = static_cast<unsigned char>(text[lead - 1]);
      const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (text.size() - (lead - 1) < need) text.resize(lead - 1);
    }
  }
  return text;
}

std::string ModelText(const DiskDescription& d) {
  const std::string vendor = CleanHardwareText(d.vendor);
  const std::string product = CleanHardwareText(d.product);
  if (vendor.empty()) return product;
  return product.empty() ? vendor : vendor + " " + product;
}
