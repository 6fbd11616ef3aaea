#include <gtest/gtest.h>

#include <vector>

#include "storage/enum/LdmFieldReader.h"

TEST(LdmFieldReader, CountedFieldsAndTheirLimits) {
  const std::vector<uint8_t> data = {
      0x02, 0x01, 0x02,        // number 0x0102
      0x03, 'a', 'b', 'c',     // text "abc"
      0x00,                    // number of length 0: all ones, one byte
      0x00,                    // empty text, one byte
      0xAA, 0xBB,              // two bytes skipped
      0x07,                    // one byte
      0x05, 0x01,              // number reaching past the data
  };
  LdmFieldReader f(ByteSpan(data.data(), data.size()));
  EXPECT_EQ(f.Number(), 0x0102u);
  EXPECT_EQ(f.Text(), "abc");
  EXPECT_EQ(f.Number(), UINT64_MAX);
  EXPECT_EQ(f.Text(), "");
  f.Skip(2);
  EXPECT_EQ(f.Byte(), 0x07);
  EXPECT_EQ(f.Number(), UINT64_MAX);
  EXPECT_EQ(f.Byte(), 0x01);  // the failed number took only its length byte
  EXPECT_EQ(f.Byte(), 0x00);  // past the end: zero
  EXPECT_EQ(f.Text(), "");
  EXPECT_EQ(f.Fixed64(), 0u);
}
