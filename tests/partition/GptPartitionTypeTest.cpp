#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "partition/GptPartitionType.h"

namespace {
// A GPT entry whose type GUID is given in on-disk byte order.
std::array<uint8_t, 128> Entry(std::array<uint8_t, 16> guid) {
  std::array<uint8_t, 128> e{};
  for (size_t i = 0; i < 16; ++i) e[i] = guid[i];
  return e;
}
}  // namespace

TEST(GptPartitionType, GuidTextSwapsTheFirstThreeGroups) {
  auto basicData = Entry({0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44, 0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7});
  EXPECT_EQ(GuidText(ByteSpan(basicData.data(), 16)), "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7");
  EXPECT_EQ(GuidText(ByteSpan(basicData.data(), 15)), "");
}

TEST(GptPartitionType, KnowsTheListedTypesOnly) {
  struct Case {
    std::array<uint8_t, 16> guid;
    bool known;
  };
  const Case cases[] = {
      // EFI system C12A7328-F81F-11D2-BA4B-00A0C93EC93B
      {{0x28, 0x73, 0x2A, 0xC1, 0x1F, 0xF8, 0xD2, 0x11, 0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B}, true},
      // ChromeOS reserved, the last row: 2E0A753D-9E48-43B0-8337-B15192CB1B5E
      {{0x3D, 0x75, 0x0A, 0x2E, 0x48, 0x9E, 0xB0, 0x43, 0x83, 0x37, 0xB1, 0x51, 0x92, 0xCB, 0x1B, 0x5E}, true},
      // Linux file system 0FC63DAF-8483-4772-8E79-3D69D8477DE4 is not listed
      {{0xAF, 0x3D, 0xC6, 0x0F, 0x83, 0x84, 0x72, 0x47, 0x8E, 0x79, 0x3D, 0x69, 0xD8, 0x47, 0x7D, 0xE4}, false},
      // the empty entry
      {{}, false},
      // EFI system read with the wrong byte order
      {{0xC1, 0x2A, 0x73, 0x28, 0xF8, 0x1F, 0x11, 0xD2, 0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B}, false},
  };
  for (const Case& c : cases) {
    auto e = Entry(c.guid);
    EXPECT_EQ(IsKnownGptType(ByteSpan(e.data(), e.size())), c.known) << GuidText(ByteSpan(e.data(), 16));
  }
}
