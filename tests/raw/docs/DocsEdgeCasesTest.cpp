// The cases that decide whether a document or archive is shown, one table
// per family, on byte fixtures that stand for damaged or unusual files.
#include <gtest/gtest.h>

#include <cstring>

#include "CarveProbe.h"
#include "fs/ScanOptions.h"

namespace qmtest {
namespace {

struct Case {
  const char* what;
  std::vector<uint8_t> bytes;
  bool hit;
  int32_t type;
  uint64_t size;  // 0: not sized, so not shown
};

// Each case gets a fresh list built from the media and then the document analysers of the same
// code, so analyserIndex picks among what the code yields in that order. The tail, by default 2048
// unrelated bytes, is handed to CarveBytes along with the case bytes.
void RunTable(int32_t code, const std::vector<Case>& cases, const std::vector<uint8_t>& tail = UnrelatedBytes(2048),
              size_t analyserIndex = 0) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnalyserList list;
    CreateMediaAnalysers(code, list);
    CreateDocumentAnalysers(code, list);
    // Fails the whole table at once if the code yields too few analysers for analyserIndex.
    ASSERT_LT(analyserIndex, list.size());
    CarveResult r = CarveBytes(*list[analyserIndex], c.bytes, tail);
    EXPECT_EQ(r.hit, c.hit);
    // A miss needs no further checks, which is why miss rows carry type and size 0.
    if (!c.hit) continue;
    EXPECT_TRUE(r.offered);
    EXPECT_EQ(r.type, c.type);
    // An unsized result counts as size 0, so a row with size 0 expects a hit that is left unsized.
    EXPECT_EQ(r.sized ? r.size : 0, c.size);
  }
}

// Concatenates the parts in order; an empty list gives an empty vector.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A compound-file header listing fatCount FAT sectors (the header's 109,
// the rest in one DIFAT sector at compound sector 0), the last FAT sector
// at compound sector 1 with `used` entries in use, and the directory at
// compound sector `directory`.
std::vector<uint8_t> CompoundHeader(uint32_t fatCount, uint32_t used, uint32_t directory) {
  // Three 512-byte sectors: the header, then compound sector 0 (the DIFAT sector) at offset 512,
  // then compound sector 1 (the last FAT sector) at offset 1024.
  std::vector<uint8_t> b(3 * 512, 0);
  std::memcpy(b.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // Offset 48 holds the directory's first sector.
  PutLe32(b, 48, directory);
  // Offset 68 is the first DIFAT sector: 0 when more than 109 FAT sectors need it, otherwise
  // 0xFFFFFFFE for no chain.
  PutLe32(b, 68, fatCount > 109 ? 0 : 0xFFFFFFFE);
  // The header's 109 DIFAT slots start at 76. Slot i gets 1000 + i while i is below fatCount, and
  // 0xFFFFFFFF after that.
  for (uint32_t i = 0; i < 109; ++i) PutLe32(b, 76 + i * 4, i < fatCount ? 1000 + i : 0xFFFFFFFF);
  // The DIFAT sector continues the list for FAT sectors past the header's 109. For fatCount 160,
  // entries 0 to 50 are set.
  for (uint32_t i = 0; i < 128; ++i) PutLe32(b, 512 + i * 4, i + 109 < fatCount ? 2000 + i : 0xFFFFFFFF);
  // The DIFAT sector's last entry links to a next DIFAT sector, so 0xFFFFFFFE ends the chain here.
  PutLe32(b, 512 + 127 * 4, 0xFFFFFFFE);
  // The last FAT sector listed is compound sector 1.
  if (fatCount > 109) PutLe32(b, 512 + (fatCount - 110) * 4, 1);
  else if (fatCount > 0) PutLe32(b, 76 + (fatCount - 1) * 4, 1);
  // The first `used` entries of the last FAT sector each point to the next sector (i + 1), and the
  // rest are free (0xFFFFFFFF).
  for (uint32_t i = 0; i < 128; ++i) PutLe32(b, 1024 + i * 4, i < used ? i + 1 : 0xFFFFFFFF);
  return b;
}

TEST(DocsEdgeCases, CompoundFiles) {
  const uint32_t kFar = 0x7FFFFFF0;  // a directory sector beyond the device
  // 160 FAT sectors of which the last is full: 160 x 64 KiB = exactly 10 MiB.
  std::vector<uint8_t> tenMiB = CompoundHeader(160, 127, kFar);
  // 161 FAT sectors with one entry used: 160 × 128 + 1 sectors already pass 10 MiB.
  std::vector<uint8_t> overTenMiB = CompoundHeader(161, 1, kFar);
  std::vector<uint8_t> badChain = CompoundHeader(20, 5, kFar);
  // Overriding the first-DIFAT field while 20 FAT sectors are listed leaves the header unsized.
  PutLe32(badChain, 68, 0xFFFFFFFF);
  std::vector<uint8_t> noFat = CompoundHeader(0, 0, kFar);
  std::vector<uint8_t> allFree = CompoundHeader(2, 0, kFar);
  // For 160 FAT sectors, 159 × 128 + 127 sectors of 512 bytes plus the 512-byte header make
  // 10,485,760 bytes. With 2 FAT sectors and none used in the last, only the first FAT sector's
  // 128 sectors and the header count.
  RunTable(43, {
      {"unreadable directory, 10 MiB kept untyped", tenMiB, true, 38, (159u * 128 + 127) * 512 + 512},
      {"unreadable directory, over 10 MiB dropped", overTenMiB, true, 43, 0},
      {"first DIFAT sector 0xFFFFFFFF", badChain, true, 43, 0},
      {"no FAT sector listed", noFat, true, 43, 0},
      {"last FAT sector all free", allFree, true, 38, 128 * 512 + 512},
  });
}

TEST(DocsEdgeCases, PdfEnds) {
  std::vector<uint8_t> first = Bytes("%PDF-1.4\n1 0 obj\n<< >>\nendobj\n");
  std::vector<uint8_t> second = Bytes("%PDF-1.5\nmore\n%%EOF\n");
  // Spaces to 1024 and no %%EOF, so this PDF has no end of its own before the second %PDF.
  std::vector<uint8_t> unfinished = first;
  unfinished.resize(1024, ' ');
  std::vector<uint8_t> closed = Join({first, Bytes("%%EOF\n")});
  closed.resize(1024, 0);
  std::vector<uint8_t> closedThenText = Join({first, Bytes("%%EOF\n")});
  closedThenText.resize(1024, '\n');
  std::vector<uint8_t> ai = Join({Bytes("%PDF-1.5\n%!PS-Adobe-3.0\n"), Bytes("%%EOF\r\n")});
  // %%EOF\n is 6 bytes, so the closed PDF ends at first.size() + 6. Without %%EOF, or with text
  // after it, the first runs to 1024, where the second begins.
  RunTable(45, {
      {"second PDF after an unfinished one", Join({unfinished, second}), true, 45, 1024},
      {"first ends at its %%EOF", Join({closed, second}), true, 45, first.size() + 6},
      {"text after %%EOF runs on to the next PDF", Join({closedThenText, second}), true, 45, 1024},
      {"Illustrator takes one more byte", ai, true, 4, ai.size()},
  });
}

TEST(DocsEdgeCases, TextEnds) {
  std::vector<uint8_t> endless = Bytes("<!DOCTYPE HTML><HTML><body>");
  endless.resize(1200000, 'x');
  std::vector<uint8_t> late = Bytes("<!-- generated -->\n");
  late.resize(400, ' ');
  // The 19-byte text at 400 ends at 419, the expected size, with its tags written in mixed case.
  PutText(late, 400, "<Html><body></HTML>");
  std::vector<uint8_t> tooLate = Bytes("<!-- generated -->\n");
  tooLate.resize(506, ' ');
  // The tag starts at 506, and the row expects no hit.
  PutText(tooLate, 506, "<html>");
  // Without its closing tag a page runs as far as its text, however far.
  RunTable(30, {{"no closing tag", endless, true, 30, 1200000}}, std::vector<uint8_t>(2048, 0));
  // The page text plus \r\n is 24 bytes, and the zero byte after it is not counted.
  RunTable(30, {
      {"<HTML> after a comment", late, true, 30, 419},
      {"the line end after the closing tag", Join({Bytes("<html><p>hi</p></html>\r\n"), {0}}), true, 30, 24},
      {"<HTML> past the first sector", tooLate, false, 0, 0},
  });

  // UTF-16LE after the FF FE byte-order mark, two bytes for each ASCII character.
  auto wide = [](const std::string& text) {
    std::vector<uint8_t> b = {0xFF, 0xFE};
    for (char c : text) b.insert(b.end(), {static_cast<uint8_t>(c), 0});
    return b;
  };
  // 2 bytes of mark plus 23 characters: the closing tag and the \r after it, not the \n. The
  // zero-character case stops after the 13 characters of "<!x><html>abc". Each of these rows runs
  // the second analyser the code yields.
  RunTable(30, {
      {"closing tag and the character after it", wide("<HTML><p>hi</p></html>\r\n"), true, 30, 2 + 2 * 23},
      {"zero character ends it", Join({wide("<!x><html>abc"), {0, 0}}), true, 30, 2 + 2 * 13},
      {"no <HTML> in the first sector", wide("<body>abc</body>"), true, 30, 0},
  }, UnrelatedBytes(2048), 1);

  // The balanced text is 16 bytes up to the brace that closes the first. The unbalanced one stops
  // at the zero byte after 12.
  RunTable(55, {
      {"balanced braces", Bytes("{\\rtf1{\\b x}{y}}"), true, 55, 16},
      {"zero byte ends it", Join({Bytes("{\\rtf1{\\b x}"), {0}}), true, 55, 12},
  });

  std::vector<uint8_t> dxf = Bytes("  0\r\nSECTION\r\n  2\r\nHEADER\r\n  0\r\nENDSEC\r\n  0\r\neof\r\n");
  std::vector<uint8_t> dxfOpen = Bytes("  0\r\nSECTION\r\n  2\r\nHEADER\r\n");
  dxfOpen.resize(4096, ' ');
  // An empty tail follows each file. The open file has no marker in its 4096 bytes, so it is a hit
  // but unsized.
  RunTable(22, {
      {"EOF in any case", dxf, true, 22, dxf.size()},
      {"unreadable before the marker", dxfOpen, true, 22, 0},
  }, {});
}

// A tar member header with its checksum; size 0xFFFFFFFFFFFF... means a
// base-256 size field.
std::vector<uint8_t> TarHeader(const std::string& name, char type, uint64_t size, bool base256 = false) {
  std::vector<uint8_t> b(512, 0);
  PutText(b, 0, name);
  if (base256) {
    // Base-256 form: 0x80 in the first byte of the 12-byte size field at 124, and the size
    // big-endian in its last eight bytes, 128 to 135.
    b[124] = 0x80;
    for (int i = 0; i < 8; ++i) b[135 - i] = static_cast<uint8_t>(size >> (8 * i));
  } else {
    char octal[24];
    std::snprintf(octal, sizeof octal, "%011llo", static_cast<unsigned long long>(size));
    PutText(b, 124, octal);
  }
  b[156] = static_cast<uint8_t>(type);
  PutText(b, 257, "ustar");
  // The checksum sums all 512 bytes with its own field at 148 counted as eight spaces.
  PutText(b, 148, "        ");
  unsigned sum = 0;
  for (uint8_t c : b) sum += c;
  char check[8];
  std::snprintf(check, sizeof check, "%06o", sum);
  PutText(b, 148, check);
  // The six octal digits fill 148 to 153. Byte 154 becomes the NUL, and 155 keeps its space.
  b[154] = 0;
  return b;
}

TEST(DocsEdgeCases, Archives) {
  std::vector<uint8_t> member = TarHeader("a.txt", '0', 700);
  // 700 data bytes round up to two 512-byte blocks, so one member spans 1536 bytes.
  member.resize(512 + 1024, 'a');
  std::vector<uint8_t> badSum = member;
  // Changing a name byte breaks the stored checksum.
  badSum[0] = 'b';
  std::vector<uint8_t> zeros(1024, 0);
  std::vector<uint8_t> huge = TarHeader("big.bin", '0', 0x7FFFFFFFFull, true);
  std::vector<uint8_t> link = TarHeader("a-link", '2', 4096);  // a size, but no data blocks
  // Sizes count each 512-byte header, its data rounded up, and the 1024-byte end marker when one
  // follows. A folder or link header adds only its 512 bytes. 2560 equals the 512-byte header plus
  // the default 2048-byte tail.
  RunTable(58, {
      {"folder first, no end marker", Join({TarHeader("dir/", '5', 0), member}), true, 58, 2048},
      {"file then end marker", Join({member, zeros}), true, 58, 1536 + 1024},
      {"file then text", Join({member, Bytes("Dear John")}), true, 58, 1536},
      {"file then binary data", member, true, 58, 1536},
      {"member with a bad checksum ends the archive", Join({member, badSum, zeros}), true, 58, 1536},
      {"link carries no data", Join({link, member, zeros}), true, 58, 512 + 1536 + 1024},
      {"base-256 size beyond the device", huge, true, 58, 2560},
      {"first header with a bad checksum", badSum, false, 0, 0},
  });
  // The zeros that fill the archive's last 10 KiB record belong to it.
  std::vector<uint8_t> padded = Join({member, std::vector<uint8_t>(10240 - 1536, 0)});
  // The 0x55 tail differs from the zeros, so only the 10240-byte record is counted.
  RunTable(58, {{"record filled with zeros", padded, true, 58, 10240}}, std::vector<uint8_t>(4096, 0x55));

  std::vector<uint8_t> sevenZip = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C, 0, 4};
  // The size is the 32-byte start header plus the next-header offset at 12 and its length at 20:
  // 32 + 1000 + 100 = 1132.
  PutLe64(sevenZip, 12, 1000);
  PutLe64(sevenZip, 20, 100);
  std::vector<uint8_t> pastEnd = sevenZip;
  PutLe64(pastEnd, 12, 100000);
  RunTable(68, {{"within the device", sevenZip, true, 68, 1132}, {"past the device end", pastEnd, true, 68, 0}});

  auto cab = [](uint32_t reserved) {
    std::vector<uint8_t> b = Bytes("MSCF");
    PutLe32(b, 4, reserved);
    PutLe32(b, 8, 5000);
    PutLe32(b, 16, 44);
    PutLe16(b, 24, 0x0103);
    return b;
  };
  // The size is read from offset 8. A nonzero field at 4 rejects the header.
  RunTable(9, {{"cabinet", cab(0), true, 9, 5000}, {"nonzero reserved field", cab(1), false, 0, 0}});

  std::vector<uint8_t> rar = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
  std::vector<uint8_t> mainHeader = {0, 0, 0x73, 0, 0, 13, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> file(32, 0);
  file[2] = 0x74;
  PutLe16(file, 5, 32);
  PutLe32(file, 7, 300);   // packed
  PutLe32(file, 11, 900);  // unpacked
  file[15] = 2;            // host OS
  file.resize(32 + 300, 0x77);
  std::vector<uint8_t> endBlock = {0xC4, 0x3D, 0x7B, 0x00, 0x40, 0x07, 0x00};
  std::vector<uint8_t> packedTooBig = file;
  PutLe32(packedTooBig, 11, 100);
  // 7-byte marker, 13-byte archive header, 332-byte file block (32-byte header plus 300 packed
  // bytes) and 7-byte end block. When packed exceeds unpacked, only the marker and archive header
  // count, 20 bytes. Without an archive header, marker and file block give 7 + 332.
  RunTable(53, {
      {"archive, file, end block", Join({rar, mainHeader, file, endBlock}), true, 53, 7 + 13 + 332 + 7},
      {"file packed larger than unpacked ends the walk", Join({rar, mainHeader, packedTooBig}), true, 53, 20},
      {"no archive header", Join({rar, file}), true, 53, 332 + 7},
  });

  auto zip = [](uint16_t method) {
    std::vector<uint8_t> b = Bytes("PK\x03\x04");
    PutLe16(b, 8, method);
    PutLe32(b, 18, 10);
    PutLe16(b, 26, 5);
    PutText(b, 30, "a.txt");
    b.resize(45, 'z');
    return b;
  };
  std::vector<uint8_t> end = Bytes("PK\x05\x06");
  PutLe16(end, 20, 7);
  end.resize(29, 'c');
  // 30-byte local header, 5-byte name and 10 compressed bytes make 45. The 22-byte end record plus
  // its 7-byte comment makes 29. An unknown method leaves the archive unsized.
  RunTable(67, {
      {"local header then end record with comment", Join({zip(8), end}), true, 67, 45 + 29},
      {"unknown method", zip(200), true, 67, 0},
  });
}

TEST(DocsEdgeCases, HeaderSizedFormats) {
  auto pst = [](uint8_t version) {
    std::vector<uint8_t> b = Bytes("!BDN");
    b.resize(200, 0);
    b[10] = version;
    PutLe32(b, 168, 271360);
    PutLe32(b, 184, 8192000);
    return b;
  };
  // The version byte at 10 picks the field read. 14 takes the one at 168, 23 the one at 184, and
  // other versions get 1,048,576.
  RunTable(51, {
      {"ANSI", pst(14), true, 51, 271360},
      {"Unicode", pst(23), true, 51, 8192000},
      {"unknown version", pst(36), true, 51, 1048576},
  });

  auto eps = [](const char* mark) {
    std::vector<uint8_t> b = {0xC5, 0xD0, 0xD3, 0xC6};
    PutLe32(b, 4, 30);
    PutLe32(b, 8, 1000);
    PutLe32(b, 12, 0);
    PutLe32(b, 16, 0);
    PutLe32(b, 20, 1030);
    PutLe32(b, 24, 2000);
    std::memcpy(b.data() + 28, mark, 0);
    b.resize(28);
    b.insert(b.end(), mark, mark + 4);
    return b;
  };
  // The four bytes at 28 decide. FF FF then %! gives 3030, the end of 1030 + 2000. FF FF then ii
  // gives 1030, the end of 30 + 1000. Other bytes reject the file.
  RunTable(24, {
      {"PostScript follows", eps("\xFF\xFF%!"), true, 24, 3030},
      {"ii mark", eps("\xFF\xFFii"), true, 24, 1030},
      {"other mark", eps("\x12\x34%!"), false, 0, 0},
  });

  std::vector<uint8_t> dbx = {0xCF, 0xAD, 0x12, 0xFE, 0xC5, 0xFD, 0x74, 0x6F,
                              0x66, 0xE3, 0xD1, 0x11, 0x9A, 0x4E, 0x00, 0xC0};
  PutLe32(dbx, 124, 77824);
  RunTable(18, {{"folder file", dbx, true, 18, 77824}});

  std::vector<uint8_t> word = {0xDB, 0xA5, 0x2D, 0x00};
  PutLe32(word, 292, 10000);
  PutLe16(word, 296, 300);
  // Uses the second analyser the code yields. 10752 is 21 sectors, the first multiple of 512 above
  // 10000 + 300.
  RunTable(20, {{"early Word", word, true, 20, 10752}}, UnrelatedBytes(2048), 1);

  std::vector<uint8_t> one = {0xE4, 0x52, 0x5C, 0x7B, 0x8C, 0xD8, 0xA7, 0x4D,
                              0xAE, 0xB1, 0x53, 0x78, 0xD0, 0x29, 0x96, 0xD3};
  // With only the 16-byte signature, the row expects a fixed 1 MiB.
  RunTable(44, {{"OneNote section", one, true, 44, 1048576}});

  std::vector<uint8_t> chm = Bytes("ITSF");
  PutLe32(chm, 4, 3);
  PutLe32(chm, 8, 96);
  const uint8_t guid[16] = {0x10, 0xFD, 0x01, 0x7C, 0xAA, 0x7B, 0xD0, 0x11, 0x9E, 0x0C, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC};
  chm.resize(56);
  std::memcpy(chm.data() + 24, guid, 16);
  std::memcpy(chm.data() + 40, guid, 16);
  chm[40] = 0x11;
  PutLe32(chm, 96, 510);
  PutLe64(chm, 104, 123456);
  PutLe64(chm, 112, 0);
  std::vector<uint8_t> chmOdd = chm;
  PutLe32(chmOdd, 100, 1);
  // The size is the 64-bit value at 104. A nonzero 32-bit value at 100 rejects the file.
  RunTable(11, {{"compiled help", chm, true, 11, 123456}, {"odd header section", chmOdd, false, 0, 0}});

  std::vector<uint8_t> djvu = Bytes("AT&TFORM");
  PutBe32(djvu, 8, 5000);
  PutText(djvu, 12, "DJVU");
  std::vector<uint8_t> djvuShort = djvu;
  PutBe32(djvuShort, 8, 11);
  // The FORM length plus the 12 bytes before its data: 5000 + 12 = 5012. A length of 11 leaves it
  // unsized.
  RunTable(82, {{"one FORM", djvu, true, 82, 5012}, {"FORM below 12 bytes", djvuShort, true, 82, 0}});
}

TEST(DocsEdgeCases, ScannedFormats) {
  const uint8_t sentinel[16] = {0x68, 0x40, 0xF8, 0xF7, 0x92, 0x2A, 0xB5, 0xEF,
                                0x18, 0xDD, 0x0B, 0xF1, 0xF1, 0xBB, 0xE9, 0xEB};
  std::vector<uint8_t> dwg2004 = Bytes(std::string("AC1018\0\0", 8));
  dwg2004.resize(4000, 0x01);
  std::memcpy(dwg2004.data() + 128, sentinel, 16);
  std::memcpy(dwg2004.data() + 3000, sentinel, 16);
  std::vector<uint8_t> dwg2000 = Bytes(std::string("AC1015\0\0", 8));
  dwg2000.resize(2000, 0x02);
  PutLe32(dwg2000, 13, 1000);
  PutLe32(dwg2000, 21, 3);
  // Three 9-byte locator records from 25, each a number byte, an offset and a size. Record 1, 700
  // bytes at 5000, reaches furthest, 5700.
  for (uint32_t i = 0; i < 3; ++i) {
    dwg2000[25 + i * 9] = static_cast<uint8_t>(i);
    PutLe32(dwg2000, 26 + i * 9, i == 1 ? 5000 : 100 + i);
    PutLe32(dwg2000, 30 + i * 9, 700);
  }
  const uint8_t image[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                             0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
  // The sequence sits at the offset stored at 13. Clearing its first byte leaves the file unsized.
  std::memcpy(dwg2000.data() + 1000, image, 16);
  std::vector<uint8_t> dwgNoImage = dwg2000;
  dwgNoImage[1000] = 0;
  // The 2004 file ends 108 bytes past the start of the sequence's second copy at 3000.
  RunTable(21, {
      {"2004: second sentinel", dwg2004, true, 21, 3000 + 108},
      {"2000: furthest section locator", dwg2000, true, 21, 5700},
      {"2000 without the image sentinel", dwgNoImage, true, 21, 0},
      {"release 11", Bytes(std::string("AC1009\0\0", 8)), true, 21, 0},
  });

  std::vector<uint8_t> mdb = {0x00, 0x01, 0x00, 0x00};
  PutText(mdb, 4, std::string("Standard Jet DB\0", 16));
  mdb.resize(2048 * 4, 0);
  mdb[2048] = 1;
  mdb[4096] = 0xFF;  // negative as a signed byte: still a page
  mdb[6144] = 2;
  std::vector<uint8_t> afterMdb(2048, 0x40);
  // Each 2048-byte page starts with its type byte. The 0x40 tail makes the fifth page impossible,
  // so the size stops at four pages, 8192.
  RunTable(36, {{"pages up to one with an impossible type", mdb, true, 36, 8192}}, afterMdb);

  std::vector<uint8_t> fh = {0x1C, 0x01, 0x00, 0x00, 0x02, 0x00, 0x04, 0x1C,
                             0x01, 0x14, 0x00, 0x02, 0x00, 0x14, 0x1C, 0x01};
  fh.resize(34, 0);
  PutText(fh, 34, "11");
  fh.resize(3000, 0x20);
  PutText(fh, 2500, std::string("Decode\0\xFF\xFF\xFF\xFF", 11));
  // The 11-byte marker at 2500 ends the file at 2511.
  RunTable(26, {{"trailer marker", fh, true, 26, 2511}});
}

}  // namespace
}  // namespace qmtest
