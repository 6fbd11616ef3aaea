/*
 * Tests how disk descriptions are built: CleanHardwareText trims blanks and, in the second case,
 * drops a trailing number set off by two blanks, and DescriptionText joins vendor, product and the
 * bus's text with single blanks.
 */
#include <gtest/gtest.h>

#include "storage/enum/DiskDescription.h"

TEST(DiskDescription, CleansHardwareTexts) {
  EXPECT_EQ(CleanHardwareText("  Generic "), "Generic");
  EXPECT_EQ(CleanHardwareText("STORAGE DEVICE  1206"), "STORAGE DEVICE");
  EXPECT_EQ(CleanHardwareText("SanDisk Ultra"), "SanDisk Ultra");
  EXPECT_EQ(CleanHardwareText("   "), "");
}

TEST(DiskDescription, JoinsVendorProductAndBus) {
  struct Case {
    uint32_t bus;
    const char* vendor;
    const char* product;
    const char* text;
  };
  const Case cases[] = {
      {BUS_USB, "Generic", "STORAGE DEVICE", "Generic STORAGE DEVICE USB Device"},
      {BUS_ATA, "WDC", "WD5000AAKX", "WDC WD5000AAKX"},
      {BUS_USB, "", "Flash Disk", "Flash Disk USB Device"},
      {BUS_ATA, "", "ST500DM002", "ST500DM002"},
      {BUS_SCSI, "(Standard disk drives)", "VBOX HARDDISK", "VBOX HARDDISK SCSI Disk Device"},
      {BUS_SD, "", "SD16G", "SD16G"},
      {BUS_USB, "A very long vendor name", "and an even longer product name", "A very long vendor name and an even longer produc"},
  };
  // An empty vendor or one in parentheses is left out, ATA and SD add nothing after the product,
  // and the long case is cut to 49 characters, bus text and all.
  for (const Case& c : cases) {
    DiskDescription d;
    d.busType = c.bus;
    d.vendor = c.vendor;
    d.product = c.product;
    d.busText = BusTypeText(c.bus);
    EXPECT_EQ(DescriptionText(d), c.text);
  }
  EXPECT_STREQ(BusTypeText(BUS_RAID), "RAID Disk Device");
  EXPECT_STREQ(BusTypeText(BUS_NVME), "");
}
