/*
 * Checks the carved-file metadata readers and the names built from what they return. ReadBytes
 * wraps a byte vector as CarvedBytes and passes it, with a file type code, to ReadCarvedMetadata,
 * keeping both the boolean result and the filled CarvedMetadata. One test reads fixture files of
 * each kind and compares dates, models, DCF numbers, titles and artists. Another feeds cut and
 * byte-corrupted copies just to see every read return. The PDF and naming tests pin which object's
 * title is taken, how NameText cleans text and how NameFromMetadata picks a stem, extension and
 * folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "fs/FileTime.h"
#include "fs/FileTypeCode.h"
#include "raw/meta/CarvedBytes.h"
#include "raw/meta/MetadataName.h"
#include "raw/meta/ReadCarvedMetadata.h"

using namespace qm::raw;

namespace {

// Pairs the reader's return value with what it filled, so a test can check that a read found
// nothing and also look at fields it may have left partly set.
struct Read {
  bool found = false;
  CarvedMetadata metadata;
};

// The vector must outlive the CarvedBytes built over its data, which holds here because both die
// at the end of this call.
Read ReadBytes(int32_t type, const std::vector<uint8_t>& data) {
  CarvedBytes bytes(ByteSpan(data.data(), data.size()));
  Read r;
  r.found = ReadCarvedMetadata(type, bytes, &r.metadata);
  return r;
}

}  // namespace

// The files of the carved-names card, written by exiftool, heif-enc,
// ffmpeg and Python's zipfile, read one by one.
TEST(MetadataReaders, ReadWhatRealToolsWrote) {
  QM_FIXTURE(image, "carved_names");
  const auto dir = qmtest::FixtureDir(image) / "orig";
  auto file = [&](const char* name) { return qmtest::ReadFileBytes((dir / name).string()); };

  Read jpeg = ReadBytes(qm::FILE_TYPE_JPG, file("dated.jpg"));
  EXPECT_TRUE(jpeg.found);
  EXPECT_EQ(jpeg.metadata.captureTime, FileTimeFromCalendar(2021, 7, 14, 9, 30, 5));
  EXPECT_EQ(jpeg.metadata.cameraModel, "Canon EOS 80D");
  // This file carries a date and model but no DCF numbering, so dcfFile is expected to stay at -1.
  EXPECT_EQ(jpeg.metadata.dcfFile, -1);

  Read canon = ReadBytes(qm::FILE_TYPE_JPG, file("canon.jpg"));
  EXPECT_EQ(canon.metadata.dcfFile, 45);
  EXPECT_EQ(canon.metadata.dcfFolder, 123);

  // A JPEG with no metadata the reader knows must make ReadCarvedMetadata return false.
  EXPECT_FALSE(ReadBytes(qm::FILE_TYPE_JPG, file("plain.jpg")).found);

  Read heic = ReadBytes(qm::FILE_TYPE_HEIC, file("photo.heic"));
  EXPECT_EQ(heic.metadata.captureTime, FileTimeFromCalendar(2023, 3, 4, 5, 6, 7));
  EXPECT_EQ(heic.metadata.cameraModel, "Canon EOS R5");

  Read mov = ReadBytes(qm::FILE_TYPE_MOV, file("clip.mov"));
  EXPECT_EQ(mov.metadata.captureTime, FileTimeFromCalendar(2022, 1, 2, 3, 4, 5));
  EXPECT_EQ(mov.metadata.cameraModel, "Pixel 7");

  Read docx = ReadBytes(qm::FILE_TYPE_DOCX, file("report.docx"));
  EXPECT_EQ(docx.metadata.title, "Quarterly Report & Plan");
  EXPECT_EQ(docx.metadata.artist, "Ada");
  // The ODT goes through the same call with its own type code, and only its title is checked.
  EXPECT_EQ(ReadBytes(qm::FILE_TYPE_ODT, file("minutes.odt")).metadata.title, "Club Minutes 2019");

  struct Song {
    const char* file;
    const char* artist;
    const char* title;
  } songs[] = {{"v23.mp3", "The Quills", "First Light"},
               {"v24.mp3", "Zo\xC3\xAB Keating", "Apr\xC3\xA8s"},
               {"v1.mp3", "Old Tagger", "Only V1"}};
  // Each MP3 fixture uses a different tag layout (hinted at by its file name), and each must yield
  // the same two fields.
  for (const Song& s : songs) {
    Read r = ReadBytes(qm::FILE_TYPE_MP3, file(s.file));
    EXPECT_EQ(r.metadata.artist, s.artist) << s.file;
    EXPECT_EQ(r.metadata.title, s.title) << s.file;
  }
  Read ogg = ReadBytes(qm::FILE_TYPE_OGG, file("song.ogg"));
  EXPECT_EQ(ogg.metadata.artist, "Ogg Artist");
  EXPECT_EQ(ogg.metadata.title, "Ogg Title");
}

// Files cut short, or with offsets that point anywhere, give nothing
// rather than reading outside their bytes.
TEST(MetadataReaders, CutAndCorruptFilesGiveNothing) {
  QM_FIXTURE(image, "carved_names");
  const auto dir = qmtest::FixtureDir(image) / "orig";
  struct Case {
    const char* file;
    int32_t type;
  } cases[] = {{"dated.jpg", qm::FILE_TYPE_JPG}, {"photo.heic", qm::FILE_TYPE_HEIC},
               {"clip.mov", qm::FILE_TYPE_MOV},  {"report.docx", qm::FILE_TYPE_DOCX},
               {"v24.mp3", qm::FILE_TYPE_MP3}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> whole = qmtest::ReadFileBytes((dir / c.file).string());
    // Cuts cover an empty file, a few header bytes, half the file and all but the last byte. No
    // result is checked: the test passes if every read returns.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{11}, size_t{40}, whole.size() / 2, whole.size() - 1}) {
      ReadBytes(c.type, std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
    }
    // Every 4-byte field set to its largest value in turn, over the first KiB.
    for (size_t at = 0; at + 4 <= whole.size() && at < 1024; at += 2) {
      std::vector<uint8_t> bad = whole;
      for (size_t i = 0; i < 4; ++i) bad[at + i] = 0xFF;
      ReadBytes(c.type, bad);
    }
  }
  // A PDF whose trailer names an object that is not there.
  const std::string pdf = "%PDF-1.4\n1 0 obj << /Title (Outline item) >> endobj\ntrailer << /Info 9 0 R >>\n%%EOF\n";
  // Object 1 has a Title but is not the Info object, and object 9 does not exist, so nothing may
  // be found.
  EXPECT_FALSE(ReadBytes(qm::FILE_TYPE_PDF, std::vector<uint8_t>(pdf.begin(), pdf.end())).found);
}

TEST(MetadataReaders, PdfTitleFromTheInfoDictionary) {
  // Three objects carry a Title and only object 7 is named by /Info, so only its title counts. It
  // also holds escaped parentheses and octal escapes, which must come out as plain parentheses and
  // UTF-8 text.
  const std::string pdf =
      "%PDF-1.4\n1 0 obj << /Type /Outlines /Title (Not this) >> endobj\n"
      "7 0 obj << /Producer (x) /Title (Annual \\(draft\\) \\351t\\351) >> endobj\n"
      "17 0 obj << /Title <FEFF00480069> >> endobj\n"
      "trailer << /Size 8 /Info 7 0 R >>\n%%EOF\n";
  Read r = ReadBytes(qm::FILE_TYPE_PDF, std::vector<uint8_t>(pdf.begin(), pdf.end()));
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.metadata.title, "Annual (draft) \xC3\xA9t\xC3\xA9");
  std::string utf16 = pdf;
  // Swaps the 7 characters "/Info 7" for "/Info 17", so the trailer now points at the object whose
  // title is a hexadecimal string. The test expects that string to read as "Hi".
  utf16.replace(utf16.find("/Info 7"), 7, "/Info 17");
  EXPECT_EQ(ReadBytes(qm::FILE_TYPE_PDF, std::vector<uint8_t>(utf16.begin(), utf16.end())).metadata.title, "Hi");
}

TEST(MetadataReaders, NamesFollowTheSafeNameRules) {
  struct Case {
    const char* text;
    const wchar_t* name;
  } cases[] = {
      {"Canon EOS 80D", L"Canon EOS 80D"},
      {"a/b\\c", L"a_b_c"},
      {"  tabs\tand\nnew  lines ", L"tabs and new lines"},
      {"..", L""},
      {"...hidden.", L"hidden"},
      {"NUL\0after", L"NUL"},
      {"\x01\x02", L""},
  };
  // Each case caps the name at 64 characters. Separators become underscores, whitespace runs
  // collapse to one space, and leading and trailing dots and spaces are dropped. Text ends at an
  // embedded NUL, and text made only of control characters gives an empty name.
  for (const Case& c : cases) EXPECT_EQ(NameText(c.text, 64), c.name) << c.text;
  // 300 characters are cut to exactly the limit of 64.
  EXPECT_EQ(NameText(std::string(300, 'x'), 64).size(), 64u);

  CarvedMetadata m;
  // An empty stem means no name comes from the metadata, so the carved name is kept.
  EXPECT_TRUE(NameFromMetadata(m, MetadataKind::kPhotoOrClip, L"JPG").stem.empty());
  m.cameraModel = "Canon EOS 80D";
  EXPECT_TRUE(NameFromMetadata(m, MetadataKind::kPhotoOrClip, L"JPG").stem.empty()) << "a model without a date";
  m.captureTime = FileTimeFromCalendar(2024, 12, 31, 23, 5, 9);
  const MetadataName dated = NameFromMetadata(m, MetadataKind::kPhotoOrClip, L"JPG");
  // A capture time gives "YYYY-MM-DD HH-MM-SS" followed by the model. Here the "JPG" extension
  // comes back in lower case.
  EXPECT_EQ(dated.stem + dated.extension, L"2024-12-31 23-05-09 Canon EOS 80D.jpg");
  m.dcfFile = 7;
  const MetadataName dcf = NameFromMetadata(m, MetadataKind::kPhotoOrClip, L"CR2");
  // Once a DCF file number is set, it wins over the date: the stem becomes IMG_ with four digits,
  // and this extension keeps its case.
  EXPECT_EQ(dcf.stem + dcf.extension, L"IMG_0007.CR2");
  EXPECT_TRUE(dcf.folder.empty());
  m.title = "..";
  // A title that cleans down to nothing gives no name for a document.
  EXPECT_TRUE(NameFromMetadata(m, MetadataKind::kDocument, L"PDF").stem.empty());
  m.title = "Song";
  m.artist = "";
  // A song with a title and an empty artist is named by the title alone.
  EXPECT_EQ(NameFromMetadata(m, MetadataKind::kSong, L"MP3").stem, L"Song");
}
