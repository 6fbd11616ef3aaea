// Hand-made headers for the formats no tool here writes (EMF, DPX, CRW,
// cursors, camera raw) and for malformed headers of the others.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MemoryDev.h"
#include "raw/AnalyserFamilies.h"

namespace {

// Returns the first image analyser the code yields, or null when it yields none.
std::unique_ptr<IRawFileAnalyser> Analyser(int32_t code) {
  AnalyserList list;
  CreateImageAnalysers(code, list);
  return list.empty() ? nullptr : std::move(list[0]);
}

// Starts as one zeroed sector of kSectorSize bytes and grows with zeros to fit each write. Every
// writer returns the buffer, so calls chain.
struct Bytes {
  std::vector<uint8_t> v = std::vector<uint8_t>(kSectorSize, 0);
  // Copies the text's bytes without a terminator.
  Bytes& At(size_t offset, const std::string& text) {
    Grow(offset + text.size());
    std::memcpy(v.data() + offset, text.data(), text.size());
    return *this;
  }
  // Writes the low n bytes of value, least significant first.
  Bytes& Le(size_t offset, uint64_t value, int n) {
    Grow(offset + n);
    for (int i = 0; i < n; ++i) v[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return *this;
  }
  // Writes the most significant of the n bytes first: Be(0, 0xFFD8FFE0, 4) gives FF D8 FF E0.
  Bytes& Be(size_t offset, uint64_t value, int n) {
    Grow(offset + n);
    for (int i = 0; i < n; ++i) v[offset + i] = static_cast<uint8_t>(value >> (8 * (n - 1 - i)));
    return *this;
  }
  // Only grows, never shrinks.
  void Grow(size_t n) {
    if (v.size() < n) v.resize(n);
  }
};

// type and size default to 0 and are compared only for hits.
struct HeaderCase {
  const char* what;
  int32_t analyser;
  Bytes bytes;
  bool hit;
  int32_t type = 0;
  uint64_t size = 0;
};

// Record type 1 at 0, the signature value at 40, the size at 48 and the reserved field at 58.
Bytes Emf(uint32_t size, uint16_t reserved) {
  return Bytes().Le(0, 1, 4).Le(40, 0x464D4520, 4).Le(48, size, 4).Le(58, reserved, 2);
}
Bytes Dpx(const char* magic, const std::string& version, bool big, uint32_t size) {
  Bytes b;
  b.At(0, magic).At(8, version);
  return big ? b.Be(16, size, 4) : b.Le(16, size, 4);
}
// Count 1 at 4, then the first directory entry: width at 6, height 16 at 7, bit count at 12, data
// size at 14 and data offset 22 at 18. A hit's size is 22 + bytes, such as 1022.
Bytes Icon(uint16_t kind, uint8_t width, uint16_t bits, uint32_t bytes) {
  return Bytes().Le(2, kind, 2).Le(4, 1, 2).Le(6, width, 1).Le(7, 16, 1).Le(12, bits, 2).Le(14, bytes, 4).Le(18, 22, 4);
}
// File size 70000 at 2, reserved field at 6, info header size at 14.
Bytes Bmp(uint16_t reserved, uint32_t info) { return Bytes().At(0, "BM").Le(2, 70000, 4).Le(6, reserved, 2).Le(14, info, 4); }
// A little-endian TIFF with its first IFD at 8 holding the given entries
// (tag, type, count, value), text values placed at 200.
Bytes Tiff(std::vector<std::tuple<uint16_t, uint16_t, uint32_t, uint32_t>> entries, const std::string& head = "II*") {
  Bytes b;
  // A 0 at byte 3 completes the little-endian 42, followed by the IFD offset 8 and the entry count
  // at 8.
  b.At(0, head).Le(3, 0, 1).Le(4, 8, 4).Le(8, entries.size(), 2);
  size_t at = 10;
  for (auto [tag, type, count, value] : entries) {
    b.Le(at, tag, 2).Le(at + 2, type, 2).Le(at + 4, count, 4).Le(at + 8, value, 4);
    at += 12;
  }
  // The four bytes after the last 12-byte entry are the next-IFD offset, 0 to end the chain.
  return b.Le(at, 0, 4);
}

}  // namespace

class HeaderCheck : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderCheck, DecidesHitTypeAndSizeFromTheFirstSector) {
  const HeaderCase& c = GetParam();
  auto analyser = Analyser(c.analyser);
  ASSERT_NE(analyser, nullptr);
  CRawFileInfo record;
  // CheckHeader sees only the buffer and no device, and a nonzero return is a hit.
  EXPECT_EQ(analyser->CheckHeader(c.bytes.v.data(), &record, nullptr) != 0, c.hit);
  if (!c.hit) return;
  EXPECT_EQ(record.fileType, c.type);
  EXPECT_EQ(record.size, c.size);
}

// A header check leaves size 0 for formats sized by a later walk. A hit with type 0 is accepted
// but not typed, as for a CR mark with the IFD at 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderCheck,
    ::testing::Values(
        HeaderCase{"emf", 23, Emf(1234, 0), true, 23, 1234}, HeaderCase{"emf reserved", 23, Emf(1234, 1), false},
        HeaderCase{"emf no size", 23, Emf(0, 0), false},
        HeaderCase{"emf no signature", 23, Bytes().Le(0, 1, 4).Le(48, 99, 4), false},
        HeaderCase{"dpx big-endian", 83, Dpx("SDPX", std::string("V1.0\0\0\0\0", 8), true, 8192), true, 83, 8192},
        HeaderCase{"dpx little-endian", 83, Dpx("XPDS", std::string("V1.0\0\0\0\0", 8), false, 4096), true, 83, 4096},
        HeaderCase{"dpx other version", 83, Dpx("SDPX", std::string("V2.0\0\0\0\0", 8), true, 8192), false},
        HeaderCase{"dpx too small", 83, Dpx("SDPX", std::string("V1.0\0\0\0\0", 8), true, 18), false},
        HeaderCase{"icon", 31, Icon(1, 16, 32, 1000), true, 31, 1022},
        HeaderCase{"cursor", 31, Icon(2, 16, 5, 1000), true, 17, 1022},
        HeaderCase{"icon 256 wide", 31, Icon(1, 0, 32, 1000), false},
        HeaderCase{"icon 257 bits", 31, Icon(1, 16, 257, 1000), false},
        HeaderCase{"icon of 1 MiB", 31, Icon(1, 16, 32, 0x100001 - 22), false},
        HeaderCase{"icon just below 1 MiB", 31, Icon(1, 16, 32, 0x100000 - 22), true, 31, 0x100000},
        HeaderCase{"bmp", 8, Bmp(0, 40), true, 8, 70000}, HeaderCase{"bmp v5", 8, Bmp(0, 124), true, 8, 70000},
        HeaderCase{"bmp reserved", 8, Bmp(1, 40), false}, HeaderCase{"bmp v4", 8, Bmp(0, 108), false},
        HeaderCase{"jpeg jfif any case", 32, Bytes().Be(0, 0xFFD8FFE0, 4).At(6, "jFiF"), true, 32, 0},
        HeaderCase{"jpeg dqt first", 32, Bytes().Be(0, 0xFFD8FFDB, 4), true, 32, 0},
        HeaderCase{"jpeg app1 not exif", 32, Bytes().Be(0, 0xFFD8FFE1, 4).At(6, "http"), false},
        HeaderCase{"jpeg app2", 32, Bytes().Be(0, 0xFFD8FFE2, 4).At(6, "Exif"), false},
        HeaderCase{"tiff big-endian", 59, Bytes().Be(0, 0x4D4D002A, 4), true, 59, 0},
        HeaderCase{"cr2", 69, Bytes().At(0, "II*").Le(4, 16, 4).At(8, "CR\x02"), true, 69, 0},
        HeaderCase{"ifd at 16, no CR", 69, Bytes().At(0, "II*").Le(4, 16, 4), true, 0, 0},
        HeaderCase{"ifd at 8 is not cr2", 69, Bytes().At(0, "II*").Le(4, 8, 4).At(8, "CR\x02"), true, 0, 0},
        HeaderCase{"raw with make", 71, Tiff({{271, 2, 4, 0x594E4F53}}), true, 71, 0},
        HeaderCase{"raw without make", 70, Tiff({{256, 3, 1, 100}}), true, 0, 0},
        HeaderCase{"raw ifd below 8", 72, Bytes().At(0, "II*").Le(4, 4, 4), false},
        HeaderCase{"crw", 15, Bytes().At(0, "II").At(6, "HEAPCCDR"), true, 15, 0},
        HeaderCase{"ii but not crw", 15, Bytes().At(0, "II").At(6, "HEAPCCDX"), false}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name) {
        // The cast keeps isalnum off negative char values. Every other character becomes an
        // underscore, which gives a valid test name.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

struct MakerCase {
  const char* what;
  int32_t analyser;
  Bytes bytes;
  int32_t type;
};

class CameraRawType : public ::testing::TestWithParam<MakerCase> {};

TEST_P(CameraRawType, FollowsTheMakerAndModel) {
  const MakerCase& c = GetParam();
  Bytes b = c.bytes;
  // Padding to 16 KiB gives ComputeSize room to read the make and model text and the other values
  // beyond the first sector.
  b.Grow(16384);
  qmtest::CMemoryDev device(b.v);
  auto analyser = Analyser(c.analyser);
  CRawFileInfo record;
  ASSERT_NE(analyser->CheckHeader(device.Bytes().data(), &record, nullptr), 0);
  ASSERT_NE(analyser->ComputeSize(&record, &device), 0);
  EXPECT_EQ(record.fileType, c.type);
  EXPECT_GT(record.size, 0u);
}

// The analyser code and the expected type differ in most rows. The type follows the Make (271)
// text, the Model (272) text, a DNG version tag (50706) over the make, or the header bytes. An
// unknown maker with strips becomes 59.
INSTANTIATE_TEST_SUITE_P(
    Makers, CameraRawType,
    ::testing::Values(
        MakerCase{"sony r1", 71, Tiff({{271, 2, 5, 200}, {272, 2, 8, 220}}).At(200, "SONY").At(220, "DSC-R1a"), 72},
        MakerCase{"sony", 72, Tiff({{271, 2, 5, 200}, {272, 2, 8, 220}}).At(200, "SONY").At(220, "DSLR-A1"), 71},
        MakerCase{"canon", 71, Tiff({{271, 2, 6, 200}}).At(200, "Canon"), 69},
        MakerCase{"sony only in the bytes", 70, Tiff({{256, 3, 1, 1}}).At(1500, "SONY"), 71},
        MakerCase{"nikon", 72, Tiff({{271, 2, 6, 200}}).At(200, "NIKON"), 93},
        MakerCase{"pentax", 69, Tiff({{271, 2, 7, 200}}).At(200, "PENTAX"), 94},
        MakerCase{"other maker is a plain tiff", 72,
                  Tiff({{271, 2, 6, 200}, {273, 4, 1, 1000}, {279, 4, 1, 3000}}).At(200, "EPSON"), 59},
        MakerCase{"dng version beats the maker", 71,
                  Tiff({{271, 2, 5, 200}, {50706, 1, 4, 0x00000401}}).At(200, "SONY"), 70},
        MakerCase{"olympus header", 70, Tiff({{256, 3, 1, 1}}).At(0, "IIRO"), 95},
        MakerCase{"panasonic header", 70, Tiff({{256, 3, 1, 1}}, "IIU"), 96},
        MakerCase{"cr2", 69, Tiff({{273, 4, 1, 1000}, {279, 4, 1, 3000}}, "II*").Le(4, 16, 4).At(8, "CR\x02"), 69}),
    [](const ::testing::TestParamInfo<MakerCase>& info) { return std::to_string(info.index); });

TEST(TiffExtent, CoversStripsTilesThumbnailsValuesAndLinkedDirectories) {
  // IFD0 at 8: strips (array of two at 300), a value outside its entry, an
  // Exif IFD at 400 with a JPEG preview, and a next IFD at 600 with tiles.
  Bytes b = Tiff({{273, 4, 2, 300}, {279, 3, 2, 0x0FA00BB8}, {282, 5, 1, 350}, {34665, 4, 1, 400}});
  // The next-IFD offset after four entries sits at 10 + 4 × 12. Setting it to 600 links the tile
  // IFD.
  b.Le(10 + 4 * 12, 600, 4);
  b.Le(300, 5000, 4).Le(304, 9000, 4);                                   // strips at 5000 (3000) and 9000 (4000)
  // The Exif IFD holds a JPEG preview, offset tag 513 at 20000 and length tag 514 of 777.
  b.Le(400, 2, 2).Le(402, 513, 2).Le(404, 4, 2).Le(406, 1, 4).Le(410, 20000, 4);
  b.Le(414, 514, 2).Le(416, 4, 2).Le(418, 1, 4).Le(422, 777, 4).Le(426, 0, 4);  // preview ends at 20777
  // The linked IFD holds one tile, offset tag 324 at 30000 and byte count tag 325 of 123.
  b.Le(600, 2, 2).Le(602, 324, 2).Le(604, 4, 2).Le(606, 1, 4).Le(610, 30000, 4);
  b.Le(614, 325, 2).Le(616, 4, 2).Le(618, 1, 4).Le(622, 123, 4).Le(626, 0, 4);  // tile ends at 30123
  b.Grow(40000);
  qmtest::CMemoryDev device(b.v);
  auto analyser = Analyser(59);
  CRawFileInfo record;
  ASSERT_EQ(analyser->ComputeSize(&record, &device), 1);
  // The extent is the furthest end of any piece, here the tile at 30000 + 123.
  EXPECT_EQ(record.size, 30123u);
  // The second strip's count is read as a SHORT: 0x0FA0 = 4000, not as a
  // 32-bit value.
  b.Le(610, 1, 4).Le(622, 1, 4);
  qmtest::CMemoryDev small(b.v);
  ASSERT_EQ(analyser->ComputeSize(&record, &small), 1);
  EXPECT_EQ(record.size, 20777u);
  b.Le(410, 1, 4).Le(422, 1, 4);
  qmtest::CMemoryDev strips(b.v);
  ASSERT_EQ(analyser->ComputeSize(&record, &strips), 1);
  // With tile and preview reduced to one byte at 1, the second strip's 9000 + 4000 is furthest.
  EXPECT_EQ(record.size, 13000u);
}

TEST(CrwSize, IsTheTrailerWhoseBackPointerIs72BytesBehindItsEnd) {
  Bytes b = Bytes().At(0, "II").At(6, "HEAPCCDR");
  const size_t decoy = 0x100000 + 100, trailer = 0x180000 + 7;
  b.At(decoy, "\n0").Le(decoy + 10, 5, 4);
  // The value 10 bytes into a trailer must equal the trailer's end minus 72. The decoy's 5 does
  // not, so the search goes past it.
  b.At(trailer, "\n0").Le(trailer + 10, trailer + 14 - 72, 4);
  b.Grow(0x200000);
  qmtest::CMemoryDev device(b.v);
  auto analyser = Analyser(15);
  CRawFileInfo record;
  ASSERT_EQ(analyser->ComputeSize(&record, &device), 1);
  EXPECT_EQ(record.size, trailer + 14);
  // A trailer before 1 MiB does not count.
  Bytes early = Bytes().At(0, "II").At(6, "HEAPCCDR").At(0x1000, "\n0").Le(0x1000 + 10, 0x1000 + 14 - 72, 4);
  early.Grow(0x200000);
  qmtest::CMemoryDev none(early.v);
  EXPECT_EQ(analyser->ComputeSize(&record, &none), 0);
}

TEST(PsdSize, RawAndRunLengthImageData) {
  // 3 channels of 10 x 20 pixels, 8 bits, 6 bytes of colour data, 10 bytes
  // of resources, no layers.
  Bytes b = Bytes().At(0, "8BPS").Be(4, 1, 2).Be(12, 3, 2).Be(14, 10, 4).Be(18, 20, 4).Be(22, 8, 2).Be(26, 6, 4);
  // After the 26-byte header: 4 + 6 colour bytes to 36, 4 + 10 resource bytes to 50, a zero layer
  // length to 54, the compression word at 54, and image data from 56.
  b.Be(36, 10, 4).Be(50, 0, 4).Be(54, 0, 2);
  b.Grow(4096);
  auto analyser = Analyser(49);
  CRawFileInfo record;
  qmtest::CMemoryDev raw(b.v);
  ASSERT_EQ(analyser->ComputeSize(&record, &raw), 1);
  EXPECT_EQ(record.size, 56u + 3 * 10 * 20);
  b.Be(54, 1, 2);
  // Run-length data opens with a 2-byte count for each row of each channel, 3 × 10 = 30 rows, here
  // 7 bytes each: 56 + 60 + 210.
  for (int row = 0; row < 30; ++row) b.Be(56 + 2 * row, 7, 2);
  qmtest::CMemoryDev rle(b.v);
  ASSERT_EQ(analyser->ComputeSize(&record, &rle), 1);
  EXPECT_EQ(record.size, 56u + 60 + 30 * 7);
  b.Be(54, 2, 2);
  qmtest::CMemoryDev zip(b.v);
  // Compression 2 leaves the file unsized.
  EXPECT_EQ(analyser->ComputeSize(&record, &zip), 0);
  b.Be(54, 0, 2).Be(8, 1, 2);  // reserved bytes set
  qmtest::CMemoryDev reserved(b.v);
  EXPECT_EQ(analyser->ComputeSize(&record, &reserved), 0);
}

// A header that survived in front of erased flash (zeros or FF) on an 8 GiB
// card: the walks give up within the largest carved size instead of
// reading on to the card's end.
TEST(ErasedFlash, WalksStopWithinTheLargestCarvedSize) {
  // 16 Mi sectors of 512 bytes are 8 GiB.
  const uint64_t card = 16ull << 20;  // sectors
  Bytes jpeg = Bytes().Be(0, 0xFFD8FFE0, 4).Be(4, 16, 2).At(6, "JFIF");
  // The APP0 segment's 16 bytes end at 20, so the fill begins where the next marker would be.
  jpeg.v.resize(20);
  Bytes gif = Bytes().At(0, "GIF89a").Le(10, 0, 1).At(13, ",");
  gif.v.resize(24);  // image descriptor, then its sub-blocks
  struct Case {
    const char* what;
    int32_t analyser;
    const Bytes& header;
    uint8_t fill;
  } cases[] = {{"jpeg, zeros", 32, jpeg, 0x00}, {"jpeg, FF", 32, jpeg, 0xFF}, {"gif, FF", 27, gif, 0xFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The device is given the header, the card size in sectors and the fill byte.
    qmtest::CMemoryDev device(c.header.v, card, c.fill);
    auto analyser = Analyser(c.analyser);
    CRawFileInfo record;
    // Both fills must leave the file unsized rather than sized to the card's end.
    EXPECT_EQ(analyser->ComputeSize(&record, &device), 0);
    EXPECT_LE(device.Reads(), 100);  // 50,000,000 bytes are 96 windows
  }
}
