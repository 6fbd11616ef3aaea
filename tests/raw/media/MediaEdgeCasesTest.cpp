// The cases that decide whether an audio or video file is shown, one table
// per family. Byte fixtures stand for malformed or unusual files; real
// ffmpeg output is patched where a real file shows the point better.
#include <gtest/gtest.h>

#include <cstring>

#include "CarveProbe.h"
#include "TestSupport.h"

namespace qmtest {
namespace {

// One row of a family's table: the bytes laid at sector 0, whether CheckHeader should answer yes,
// and the type and size expected when it does.
struct Case {
  const char* what;
  std::vector<uint8_t> bytes;
  bool hit;
  int32_t type;
  uint64_t size;  // 0: not sized, so not shown
};

// Each row gets a fresh analyser and its own temporary image of bytes plus tail; the default tail,
// 2048 unrelated bytes, is what a walk past the file's end meets. A row expected to miss checks
// nothing more.
void RunTable(int32_t code, const std::vector<Case>& cases, const std::vector<uint8_t>& tail = UnrelatedBytes(2048)) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto analyser = AnalyserFor(code);
    ASSERT_TRUE(analyser);
    CarveResult r = CarveBytes(*analyser, c.bytes, tail);
    EXPECT_EQ(r.hit, c.hit);
    if (!c.hit) continue;
    EXPECT_TRUE(r.offered);
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.sized ? r.size : 0, c.size);
  }
}

// Fills size bytes with 0x11, then writes a big-endian size at 0 and the text at 4, so "ftypmif1"
// gives both box type and major brand; Box(x, 0) still grows to 12 bytes whose size field reads 0.
std::vector<uint8_t> Box(const char* type, uint32_t size) {
  std::vector<uint8_t> b(size, 0x11);
  PutBe32(b, 0, size);
  PutText(b, 4, type);
  return b;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(MediaEdgeCases, Mp4AndQuickTime) {
  QM_FIXTURE(image, "media_clips");
  std::vector<uint8_t> mp4 = ReadFileBytes((FixtureDir(image) / "clip.mp4").string());
  // These pin the layout the patches rely on: an 8-byte free box at 32 and the mdat box header at
  // 40.
  ASSERT_EQ(std::memcmp(mp4.data() + 36, "free", 4), 0);
  ASSERT_EQ(std::memcmp(mp4.data() + 44, "mdat", 4), 0);

  std::vector<uint8_t> avc1 = mp4;
  PutText(avc1, 8, "avc1");
  // The 8-byte "free" box becomes room for a 64-bit size, as ffmpeg does
  // for media data above 4 GiB.
  std::vector<uint8_t> mdat64 = mp4;
  // Rewrites a 16-byte header at 32: size 1, type mdat, 64-bit size mdatSize + 8. The extra 8
  // absorbs the free box, so the box still ends where the old mdat did: a 1000-byte mdat at 40
  // ended at 1040, and so does a 1008-byte one at 32.
  uint32_t mdatSize = (mdat64[40] << 24) | (mdat64[41] << 16) | (mdat64[42] << 8) | mdat64[43];
  PutBe32(mdat64, 32, 1);
  PutText(mdat64, 36, "mdat");
  PutBe32(mdat64, 40, 0);
  PutBe32(mdat64, 44, mdatSize + 8);

  std::vector<uint8_t> heif = Join({Box("ftypmif1", 24), Box("meta", 100), Box("mdat", 300)});
  // Writes the 24-byte ftyp box's two compatible brands at 16, one of them heic; 424 is 24 + 100 +
  // 300.
  PutText(heif, 16, "miafheic");
  // Sizes sum the boxes up to where the walk stops: 24 + 40 + 8 + 16 + 8 + 32 + 100 = 228 for the
  // mixed boxes, but just 64 when an unknown box follows ftyp and moov.
  RunTable(41, {
      {"ftypavc1 brand", avc1, true, 41, avc1.size()},
      {"64-bit mdat is walked over", mdat64, true, 41, mdat64.size()},
      {"3gp5 brand", Join({Box("ftyp3gp5", 24), Box("mdat", 100)}), true, 1, 124},
      {"first box of size 0", Join({Box("ftypmp42", 0), Box("mdat", 100)}), false, 0, 0},
      {"unknown box ends the walk", Join({Box("ftypisom", 24), Box("moov", 40), Box("abcd", 64)}), true, 41, 64},
      {"uuid, free, skip, wide and meta boxes",
       Join({Box("ftypisom", 24), Box("uuid", 40), Box("free", 8), Box("skip", 16), Box("wide", 8), Box("meta", 32),
             Box("mdat", 100)}), true, 41, 228},
      {"HEIF brand with a HEIC compatible brand", heif, true, 89, 424},
      {"AVIF", Join({Box("ftypavif", 16), Box("meta", 100), Box("mdat", 300)}), true, 91, 416},
      {"CR3", Join({Box("ftypcrx ", 24), Box("moov", 100), Box("uuid", 60), Box("mdat", 300)}), true, 92, 484},
      {"QuickTime brand", Join({Box("ftypqt  ", 20), Box("wide", 8), Box("mdat", 300), Box("moov", 60)}), true, 39,
       388},
  });

  // A 64-bit size past the device's end takes the device's end.
  std::vector<uint8_t> large = Box("mdat", 16);
  // A 16-byte mdat atom with size 1 and a 64-bit size of 5000; its image is 16 + 2048 bytes padded
  // to 2560, the size expected.
  PutBe32(large, 0, 1);
  PutBe32(large, 8, 0);
  PutBe32(large, 12, 5000);
  std::vector<uint8_t> within = Join({large, std::vector<uint8_t>(1000, 0x77)});
  PutBe32(within, 12, 1016);
  std::vector<uint8_t> stuck = large;
  PutBe32(stuck, 12, 0);
  RunTable(39, {
      {"size-1 atom takes its 64-bit size", within, true, 39, 1016},
      {"64-bit size past the device's end", large, true, 39, 2560},
      {"64-bit size of 0 stops instead of looping", stuck, true, 39, 0},
      {"ftypqt then atoms", Join({Box("ftypqt  ", 20), Box("wide", 8), Box("mdat", 300), Box("moov", 60)}), true, 39,
       388},
      {"other brand", Box("ftypabcd", 20), false, 0, 0},
  });
}

TEST(MediaEdgeCases, Mp3) {
  std::vector<uint8_t> frame(418, 0x55);  // MPEG-1 layer III, 128 kbit/s, 44.1 kHz, padded
  PutBe32(frame, 0, 0xFFFB9264);
  // Writes version byte, revision 0, flags 0 and a four-byte size whose last byte is sizeByte. It
  // pads with zeros to byte 30 whatever sizeByte is, then adds three frames.
  auto tagged = [&](uint8_t major, uint8_t sizeByte) {
    std::vector<uint8_t> b = Bytes("ID3");
    b.push_back(major);
    b.insert(b.end(), {0, 0, 0, 0, 0, sizeByte});
    b.resize(10 + 20, 0);  // the tag's (empty) frames
    for (int i = 0; i < 3; ++i) b.insert(b.end(), frame.begin(), frame.end());
    return b;
  };
  std::vector<uint8_t> withV1 = tagged(3, 20);
  std::vector<uint8_t> v1 = Bytes("TAG");
  v1.resize(128, ' ');
  withV1.insert(withV1.end(), v1.begin(), v1.end());
  // MPEG-2 layer III, 96 kbit/s at 22.05 kHz: 313 bytes, then frames of
  // another stream that end the walk.
  std::vector<uint8_t> mixed = tagged(3, 20);
  // The MPEG-2 header at 30 begins a 313-byte frame; the MPEG-1 header written at 343 lands inside
  // the old first frame and ends the walk there.
  PutBe32(mixed, 30, 0xFFF3A060);
  PutBe32(mixed, 30 + 313, 0xFFFB9264);
  std::vector<uint8_t> footer = tagged(4, 20);
  footer[5] = 0x10;  // a 10-byte footer follows the tag
  // Ten zero bytes after the tag move the frames to 40, hence 40 + 3 * 418.
  footer.insert(footer.begin() + 30, 10, 0);
  std::vector<uint8_t> truncated = tagged(3, 20);
  // Keeps the tag, the first frame and 200 bytes of the second; 30 + 418 + 418 counts the second
  // frame at full length, running into the tail.
  truncated.resize(30 + 418 + 200);
  RunTable(40, {
      {"three frames", tagged(3, 20), true, 40, 30 + 3 * 418},
      {"ID3 version 1 tag after the frames", withV1, true, 40, 30 + 3 * 418 + 128},
      {"frame of another stream ends the walk", mixed, true, 40, 30 + 313},
      {"ID3 version 2.2", tagged(2, 20), true, 40, 30 + 3 * 418},
      {"ID3 version 2.4 with a footer", footer, true, 40, 40 + 3 * 418},
      {"last frame cut short by other data", truncated, true, 40, 30 + 418 + 418},
      {"size byte with bit 7 set", tagged(3, 0x94), false, 0, 0},
      {"ID3 version 2.5", tagged(5, 20), false, 0, 0},
      {"no ID3 tag", frame, false, 0, 0},
  });
}

// An Ogg page of stream serial with its checksum.
std::vector<uint8_t> OggPage(uint8_t flags, size_t payload, const char* start = nullptr, uint32_t serial = 1) {
  // A 27-byte header with flags at 5 and serial at 14, then payload / 255 lacing values of 255
  // plus one of payload % 255, then payload bytes of 0x42 with start copied over their beginning.
  // Payload 4000: 16 segments, 27 + 16 + 4000 = 4043 bytes.
  std::vector<uint8_t> page = Bytes("OggS");
  page.resize(27, 0);
  page[5] = flags;
  PutLe32(page, 14, serial);
  size_t segments = payload / 255 + 1;
  page[26] = static_cast<uint8_t>(segments);
  for (size_t i = 0; i + 1 < segments; ++i) page.push_back(255);
  page.push_back(static_cast<uint8_t>(payload % 255));
  size_t body = page.size();
  page.resize(body + payload, 0x42);
  if (start) std::memcpy(page.data() + body, start, std::strlen(start));
  // CRC-32, polynomial 0x04C11DB7, initial 0, most significant bit first, over the whole page
  // while bytes 22–25 are still zero, then stored little-endian.
  uint32_t crc = 0;
  for (uint8_t b : page) {
    crc ^= uint32_t{b} << 24;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  PutLe32(page, 22, crc);
  return page;
}

TEST(MediaEdgeCases, OggAndAmr) {
  std::vector<uint8_t> damaged = OggPage(0, 500);
  // Flipping one payload bit after the checksum was stored makes this page fail its check.
  damaged[100] ^= 1;
  // 3,072 bytes in all: too small to be worth carving.
  std::vector<uint8_t> small = Join({OggPage(2, 2000), OggPage(0, 1006)});
  // 27 + 8 + 2000 = 2035 plus 27 + 4 + 1006 = 1037 make 3072; one more payload byte makes 3073,
  // the row that is sized.
  ASSERT_EQ(small.size(), 3072u);
  std::vector<uint8_t> enough = Join({OggPage(2, 2000), OggPage(0, 1007)});
  ASSERT_EQ(enough.size(), 3073u);
  // Payloads of 19, 42, 64, 100 and 3000 give pages of 47, 70, 92, 128 and 3039 bytes, as the
  // expected sums use.
  RunTable(74, {
      {"3072 bytes", small, true, 74, 0},
      {"3073 bytes", enough, true, 74, 3073},
      {"not a stream's first page", Join({OggPage(0, 4000)}), false, 0, 0},
      {"Theora first", Join({OggPage(2, 42, "\x80theora"), OggPage(0, 4000)}), true, 75, 70 + 4043},
      {"Theora after another stream's header",
       Join({OggPage(2, 64, "\x01vorbis"), OggPage(2, 42, "\x80theora", 2), OggPage(0, 4000)}), true, 76,
       92 + 70 + 4043},
      {"Opus", Join({OggPage(2, 19, "OpusHead"), OggPage(0, 4000)}), true, 107, 47 + 4043},
      // Whole once its stream ends, however short.
      {"short stream with its last page", Join({OggPage(2, 19, "OpusHead"), OggPage(4, 100)}), true, 107, 47 + 128},
      {"ends at the page that ends the last stream",
       Join({OggPage(2, 64, "\x01vorbis"), OggPage(2, 42, "\x80theora", 2), OggPage(4, 100, nullptr, 2),
             OggPage(4, 3000), OggPage(0, 100)}),
       true, 76, 92 + 70 + 128 + 3039},
      {"a page whose checksum fails ends the walk", Join({OggPage(2, 19, "OpusHead"), OggPage(0, 4000), damaged}),
       true, 107, 47 + 4043},
      {"a page of a stream not begun ends the walk",
       Join({OggPage(2, 19, "OpusHead"), OggPage(0, 4000), OggPage(0, 100, nullptr, 9)}), true, 107, 47 + 4043},
  });

  auto amr = [](size_t frames) {
    std::vector<uint8_t> b = Bytes("#!AMR\n");
    for (size_t i = 0; i < frames; ++i) {
      b.push_back(0x3C);  // mode 7, 32 bytes
      b.resize(b.size() + 31, 0x5A);
    }
    return b;
  };
  // 6 + 15 * 32 = 486 bytes, plus two 13-byte frames, makes 512, which stays unsized while
  // amr(16), 518 bytes, is sized.
  std::vector<uint8_t> exactly512 = amr(15);
  exactly512.insert(exactly512.end(), {0x04, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});  // mode 0, 13 bytes
  exactly512.insert(exactly512.end(), {0x04, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  ASSERT_EQ(exactly512.size(), 512u);
  std::vector<uint8_t> zeros(64, 0);
  RunTable(81, {
      {"512 bytes", exactly512, true, 81, 0},
      {"518 bytes", amr(16), true, 81, 518},
      {"padding bits in the first frame", Join({Bytes("#!AMR\n"), {0x3D, 1, 2, 3}}), false, 0, 0},
  }, zeros);
}

// A version element and a DocType element inside an EBML header, then a Segment ID, the given size
// bytes and 600 filler bytes. Up to the segment size that is 16 bytes plus the DocType's length:
// the 16 in the expectations.
std::vector<uint8_t> Ebml(const std::string& docType, std::vector<uint8_t> segmentSize) {
  std::vector<uint8_t> b = {0x1A, 0x45, 0xDF, 0xA3};
  std::vector<uint8_t> body = {0x42, 0x86, 0x81, 0x01, 0x42, 0x82, static_cast<uint8_t>(0x80 | docType.size())};
  body.insert(body.end(), docType.begin(), docType.end());
  b.push_back(static_cast<uint8_t>(0x80 | body.size()));
  b.insert(b.end(), body.begin(), body.end());
  b.insert(b.end(), {0x18, 0x53, 0x80, 0x67});
  b.insert(b.end(), segmentSize.begin(), segmentSize.end());
  b.resize(b.size() + 600, 0xEC);
  return b;
}

TEST(MediaEdgeCases, MatroskaAndFlashVideo) {
  // A live recording: neither the segment's nor the first cluster's size
  // is known; the Info element, a cluster's Timecode and SimpleBlock, then
  // a sized cluster.
  std::vector<uint8_t> live = Ebml("webm", {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  live.resize(live.size() - 600);
  live = Join({live, {0x15, 0x49, 0xA9, 0x66, 0x84, 1, 2, 3, 4}, {0x1F, 0x43, 0xB6, 0x75, 0xFF},
               {0xE7, 0x81, 0x00}, {0xA3, 0x86, 0x81, 0, 0, 0x80, 9, 9},
               {0x1F, 0x43, 0xB6, 0x75, 0x88, 0xE7, 0x81, 0x20, 0xA3, 0x83, 0x81, 0, 0}});
  std::vector<uint8_t> noDocType = {0x1A, 0x45, 0xDF, 0xA3, 0x84, 0x42, 0x86, 0x81, 0x01, 0x18, 0x53, 0x80, 0x67, 0x82};
  // Each size field adds its own length and value: {0x42, 0x00} is a two-byte 0x200, {0x10, 0x00,
  // 0x01, 0x00} a four-byte 0x100, {0x84} a one-byte 4; {0x80} is zero and stays unsized.
  RunTable(77, {
      {"matroska", Ebml("matroska", {0x42, 0x00}), true, 77, 16 + 8 + 2 + 0x200},
      {"webm", Ebml("webm", {0x10, 0x00, 0x01, 0x00}), true, 78, 16 + 4 + 4 + 0x100},
      {"other document type", Ebml("x", {0x84}), true, 79, 16 + 1 + 1 + 4},
      {"live webm: a cluster of unknown size, then one sized", live, true, 78, live.size()},
      {"live webm ends before an element a segment does not hold", Join({live, {0x42, 0x86, 0x81, 0x01}}), true, 78,
       live.size()},
      {"segment size 0", Ebml("webm", {0x80}), true, 78, 0},
      {"no DocType", noDocType, true, 77, 0},
  });

  // A 9-byte header, a zero previous tag size, an 11-byte tag header for 20 bytes of data, then a
  // trailing previous tag size. 31 = 11 + 20 matches the tag, giving 9 + 4 + 11 + 20 + 4 = 48.
  auto flv = [](uint32_t previous) {
    std::vector<uint8_t> b = Bytes("FLV");
    b.insert(b.end(), {0x01, 0x01, 0, 0, 0, 9});
    b.insert(b.end(), {0, 0, 0, 0});                       // previous tag size 0
    b.insert(b.end(), {9, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0});  // video tag of 20 bytes
    b.resize(b.size() + 20, 0x33);
    b.resize(b.size() + 4);
    PutBe32(b, b.size() - 4, previous);
    return b;
  };
  std::vector<uint8_t> badFlags = flv(31);
  badFlags[4] = 0x08;
  RunTable(73, {
      {"one tag", flv(31), true, 73, 9 + 15 + 20 + 4},
      {"previous tag size that does not match", flv(40), true, 73, 0},
      {"flags outside audio and video", badFlags, false, 0, 0},
  });
}

TEST(MediaEdgeCases, SmallerFormats) {
  std::vector<uint8_t> au = Bytes(".snd");
  PutBe32(au, 4, 24);
  PutBe32(au, 8, 1000);
  std::vector<uint8_t> auUnknown = au;
  PutBe32(auUnknown, 8, 0xFFFFFFFF);
  RunTable(6, {{"sized by its header", au, true, 6, 1024}, {"length unknown", auUnknown, false, 0, 0}});

  // Header length 6, the given format, 2 tracks, division 96, then two MTrk chunks of 8 + 100
  // bytes: 14 + 216 = 230.
  auto midi = [](uint16_t format) {
    std::vector<uint8_t> b = Bytes("MThd");
    PutBe32(b, 4, 6);
    PutBe16(b, 8, format);
    PutBe16(b, 10, 2);
    PutBe16(b, 12, 96);
    for (int i = 0; i < 2; ++i) {
      size_t at = b.size();
      PutText(b, at, "MTrk");
      PutBe32(b, at + 4, 100);
      b.resize(at + 108, 0x40);
    }
    return b;
  };
  RunTable(35, {{"two tracks", midi(1), true, 35, 14 + 216}, {"format 3", midi(3), false, 0, 0}});

  // A 52-byte MLVI block with file number 0 of count 1, a 180-byte RAWI and a 1000-byte VIDF block
  // ending at 1232; file number 1 of count 1 is rejected.
  std::vector<uint8_t> mlv = Bytes("MLVI");
  PutLe32(mlv, 4, 52);
  PutLe16(mlv, 24, 0);
  PutLe16(mlv, 26, 1);
  mlv.resize(52, 0);
  PutText(mlv, 52, "RAWI");
  PutLe32(mlv, 56, 180);
  mlv.resize(52 + 180, 0);
  PutText(mlv, 232, "VIDF");
  PutLe32(mlv, 236, 1000);
  mlv.resize(1232, 0x21);
  std::vector<uint8_t> mlvNumber = mlv;
  PutLe16(mlvNumber, 24, 1);
  RunTable(80, {{"three blocks", mlv, true, 80, 1232}, {"file number beyond the count", mlvNumber, false, 0, 0}});

  // Only 22 bytes exist; 722 comes from the fields alone: a 14-byte header, then the data chunk's
  // 8-byte header and length 700.
  std::vector<uint8_t> flp = Bytes("FLhd");
  PutLe32(flp, 4, 6);
  PutText(flp, 14, "FLdt");
  PutLe32(flp, 18, 700);
  std::vector<uint8_t> swf = Bytes("CWS");
  swf.push_back(10);
  PutLe32(swf, 4, 5000);
  RunTable(84, {{"data chunk length", flp, true, 84, 722}});

  const std::vector<uint8_t> headerGuid = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                           0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
  std::vector<uint8_t> dataGuid = headerGuid;
  dataGuid[0] = 0x36;
  // Header size 500 puts the data object's identifier at 500–515, across the sector boundary; its
  // size 3000 at 516 gives 3500. Changing that identifier's first byte leaves a hit without a
  // size.
  std::vector<uint8_t> asf = headerGuid;
  PutLe64(asf, 16, 500);  // the data object starts across a sector boundary
  asf.resize(500, 0x20);
  asf.insert(asf.end(), dataGuid.begin(), dataGuid.end());
  PutLe64(asf, 516, 3000);
  std::vector<uint8_t> asfNoData = asf;
  asfNoData[500] = 0x37;
  RunTable(5, {{"header and data, no index", asf, true, 5, 3500}, {"data object missing", asfNoData, true, 5, 0}});
  RunTable(57, {{"compressed movie", swf, true, 57, 5000}});
}

TEST(MediaEdgeCases, RiffForms) {
  // Size 1000 at 4, the form at 8 and the first chunk ID at 12; the rows expect 8 + 1000 = 1008.
  auto riff = [](const std::string& form, const std::string& chunk) {
    std::vector<uint8_t> b = Bytes("RIFF");
    PutLe32(b, 4, 1000);
    PutText(b, 8, form);
    PutText(b, 12, chunk);
    return b;
  };
  std::vector<uint8_t> cmx = riff("CMX1", "cont");
  PutText(cmx, 20, "{Corel Binary Meta File}");
  // The 32-bit size is all ones; the ds64 chunk of size 28 holds the 64-bit RIFF size 3000, giving
  // 3008.
  std::vector<uint8_t> rf64 = Join({Bytes("RF64"), {0xFF, 0xFF, 0xFF, 0xFF}, Bytes("WAVEds64")});
  rf64.resize(48);
  PutLe32(rf64, 16, 28);
  PutLe64(rf64, 20, 3000);
  std::vector<uint8_t> avix = riff("AVI ", "LIST");
  avix.resize(1008, 0x55);
  std::vector<uint8_t> second = Bytes("RIFF");
  PutLe32(second, 4, 500);
  PutText(second, 8, "AVIX");
  second.resize(508, 0x66);
  // A 1008-byte AVI RIFF then a 508-byte AVIX RIFF, expected as one 1516-byte file.
  avix = Join({avix, second});
  std::vector<uint8_t> cmxLower = cmx;
  PutText(cmxLower, 8, "cmx1");
  // All rows use code 54's analyser, yet the type follows the form: CMX1 gives 13 while cmx1 falls
  // back to 54, and a lower-case avi form still gives 7.
  RunTable(54, {
      {"WAVE with fmt first", riff("WAVE", "fmt "), true, 62, 1008},
      {"WAVE with LIST first", riff("WAVE", "LIST"), true, 62, 1008},
      {"broadcast WAVE: bext first", riff("WAVE", "bext"), true, 62, 1008},
      {"RF64: the size in ds64", rf64, true, 62, 3008},
      {"RF64 without ds64 first", Join({Bytes("RF64"), {0xFF, 0xFF, 0xFF, 0xFF}, Bytes("WAVEfmt ")}), false, 0, 0},
      {"WebP", riff("WEBP", "VP8 "), true, 105, 1008},
      {"lossless WebP", riff("WEBP", "VP8L"), true, 105, 1008},
      {"WebP of another chunk", riff("WEBP", "ICCP"), true, 54, 1008},
      {"AVI of two RIFF chunks", avix, true, 7, 1008 + 508},
      {"AVI", riff("avi ", "list"), true, 7, 1008},
      {"animated cursor", riff("ACON", "anih"), true, 3, 1008},
      {"CMX", cmx, true, 13, 1008},
      {"CMX form in lower case", cmxLower, true, 54, 1008},
      {"CorelDRAW 9", riff("CDR9", "vrsn"), true, 10, 1008},
      {"Corel archive", riff("CARC", "vrsn"), true, 12, 1008},
      {"Corel symbol library", riff("CSL2", "vrsn"), true, 16, 1008},
      {"other form", riff("RMID", "data"), true, 54, 1008},
  });
}

}  // namespace
}  // namespace qmtest
