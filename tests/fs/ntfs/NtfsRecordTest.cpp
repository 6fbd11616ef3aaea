// FILE records, attributes, run lists, index blocks and the single-record
// readers, on records built byte by byte.
#include <gtest/gtest.h>

#include "MemoryDev.h"
#include "NtfsRecordBuilder.h"
#include "fs/FileNode.h"
#include "fs/ntfs/CommonFileRecordInfo.h"
#include "fs/ntfs/CreateFileProperties.h"
#include "fs/ntfs/FileRecord.h"
#include "fs/ntfs/FileRecordView.h"
#include "fs/ntfs/IndexBlock.h"
#include "fs/ntfs/NtfsBootSector.h"
#include "fs/ntfs/RunList.h"
#include "fs/ntfs/SingleRecordReaders.h"
#include "fs/ntfs/UpdateSequence.h"
#include "fs/ntfs/VolumeLabel.h"

using qmtest::CMemoryDev;
using ntfstest::RecordBuilder;

namespace {

// Attribute bits for StandardInformation; the system-file cases expect a match only with
// kHiddenSystem.
constexpr uint32_t kHiddenSystem = 0x06;
// $FILE_NAME flag bit that the folder case passes to make the record read as a directory.
constexpr uint32_t kDirectoryName = 0x10000000;

// The found-file record and the parent of a record placed at sector 100.
struct Read {
  bool valid = false;
  std::unique_ptr<CNTFSFileProperties> file;
  // CreateFileProperties writes this; it keeps kUnknownRecord otherwise.
  uint64_t parent = kUnknownRecord;
  CCommonFileRecordInfo info;
};

// Reads bytes as a record found at sector 100 on device, which may be null, with the given
// extension sectors; all three readers run on the same view.
Read ReadRecord(std::vector<uint8_t> bytes, IStorageDev* device = nullptr,
                std::vector<uint64_t> extensions = {}) {
  Read r;
  FileRecordView view(bytes.data(), bytes.size(), 100, device, extensions);
  r.valid = view.IsValid();
  r.file = CreateFileProperties(view, &r.parent);
  ReadRecordInfo(view, &r.info);
  return r;
}

// Narrows each int to a byte, so byte lists can be written as plain literals.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(static_cast<uint8_t>(b));
  return v;
}

}  // namespace

TEST(NtfsRunList, DecodesSignedOffsetsSparseRunsAndTheAcceptanceRule) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool accepted;
    std::vector<DataRun> runs;
  };
  // The low nibble of a header gives the length field's size and the high nibble the offset's:
  // 0x31 reads length 0x08 and a three-byte offset 0x800000, sign-extended to -8388608, so
  // 0x900000 - 0x800000 = 0x100000; 0xF0 is -16, so 0x40 - 0x10 = 0x30.
  const Case cases[] = {
      {"three-byte offset 00 00 80 moves 8388608 clusters back",
       Bytes({0x41, 0x10, 0x00, 0x00, 0x90, 0x00, 0x31, 0x08, 0x00, 0x00, 0x80, 0x00}), true,
       {{0x900000, 0x10}, {0x100000, 0x08}}},
      {"one-byte negative offset", Bytes({0x11, 0x04, 0x40, 0x11, 0x02, 0xF0, 0x00}), true, {{0x40, 4}, {0x30, 2}}},
      {"offset field of 0 bytes is a sparse run that leaves the position",
       Bytes({0x11, 0x04, 0x40, 0x01, 0x08, 0x11, 0x02, 0x10, 0x00}), true,
       {{0x40, 4}, {kSparseRunStart, 8}, {0x50, 2}}},
      {"header 0x51 (five-byte offset) rejects the list", Bytes({0x11, 0x04, 0x40, 0x51, 1, 1, 2, 3, 4, 5, 0}),
       false, {}},
      {"header 0x80 and above is rejected", Bytes({0x81, 0x01, 0, 0, 0, 0, 0, 0, 0, 1, 0}), false, {}},
      {"a list without its end byte is rejected", Bytes({0x11, 0x04, 0x40}), false, {}},
      {"a field running past the end is rejected", Bytes({0x21, 0x04}), false, {}},
      {"an empty list is accepted", Bytes({0x00}), true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Acceptance is checked apart from decoding, and only accepted cases are decoded and compared
    // run by run.
    EXPECT_EQ(IsRunListAccepted(ByteSpan(c.bytes.data(), c.bytes.size())), c.accepted);
    if (!c.accepted) continue;
    std::vector<DataRun> runs;
    ASSERT_TRUE(DecodeRunList(ByteSpan(c.bytes.data(), c.bytes.size()), &runs));
    ASSERT_EQ(runs.size(), c.runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].start, c.runs[i].start) << i;
      EXPECT_EQ(runs[i].count, c.runs[i].count) << i;
    }
  }
  // Up to 8-byte fields are decoded where a caller allows them.
  auto wide = Bytes({0x81, 0x01, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  std::vector<DataRun> runs;
  // The third argument widens the fields allowed; without it the same 0x81 header is rejected as
  // in the cases above.
  EXPECT_TRUE(DecodeRunList(ByteSpan(wide.data(), wide.size()), &runs, 8));
}

// The expectations give sectors per cluster rounded up to a power of two: 27648 bytes is 54
// sectors, and 54 / 7 = 7.7 gives 8, while 4096 over 3 clusters is 2.67 sectors and gives 4, not
// 3; results above 128 and zero clusters give 0.
TEST(NtfsRunList, GuessesClusterSizes) {
  EXPECT_EQ(GuessClusterSize(27648, 7), 8u);     // $MFT of 27 records in seven 4 KiB clusters
  EXPECT_EQ(GuessClusterSize(4096, 4), 2u);      // one index block in four 1 KiB clusters
  EXPECT_EQ(GuessClusterSize(4096, 3), 4u);      // 2.67 sectors round up to 4
  EXPECT_EQ(GuessClusterSize(512 * 129, 1), 0u);  // above 128
  EXPECT_EQ(GuessClusterSize(100, 0), 0u);
}

TEST(NtfsRecord, RecordLevelCases) {
  const std::vector<uint8_t> run = Bytes({0x11, 0x04, 0x40, 0x00});
  struct Case {
    const char* what;
    RecordBuilder record;
    bool isRecord;
    std::wstring name;
    uint64_t size;
    uint16_t state;
    uint64_t parent;      // chosen for the found-file record
    uint64_t infoParent;  // of the summary
  };
  // In these cases namespace 2 is DOS, 1 Win32 and 0 POSIX; a Win32 name wins wherever it lies,
  // and otherwise the first name is kept. With parent 3 alone, the found-file record keeps 3 while
  // the summary reports kUnknownRecord.
  const Case cases[] = {
      {"DOS name then Win32 name takes the second",
       RecordBuilder().FileName(40, u"LONGNA~1.TXT", 2).FileName(40, u"Long name.txt", 1).ResidentData({1, 2}),
       true, L"Long name.txt", 2, 0, 40, 40},
      {"Win32 name then DOS name takes the first",
       RecordBuilder().FileName(40, u"Long name.txt", 1).FileName(40, u"LONGNA~1.TXT", 2).ResidentData({1}), true,
       L"Long name.txt", 1, 0, 40, 40},
      {"DOS then POSIX name takes the first (only Win32 wins)",
       RecordBuilder().FileName(40, u"SHORT.TXT", 2).FileName(40, u"short.txt", 0).ResidentData({1}), true,
       L"SHORT.TXT", 1, 0, 40, 40},
      {"a deleted record still gives a record, state 0x01",
       RecordBuilder().Flags(0).FileName(41, u"gone.jpg").NonResidentData(run, 16000), true, L"gone.jpg", 16000, 1,
       41, 41},
      {"a record whose only $FILE_NAME names parent 3 keeps parent 3",
       RecordBuilder().FileName(3, u"x.bin").ResidentData({1}), true, L"x.bin", 1, 0, 3, kUnknownRecord},
      {"parents 3 and 40 give 40", RecordBuilder().FileName(3, u"x.bin", 2).FileName(40, u"x.bin", 0).ResidentData({1}),
       true, L"x.bin", 1, 0, 40, 40},
      {"a name with a slash fails the FILE test", RecordBuilder().FileName(40, u"a/b"), false, L"", 0, 0, 0, 0},
      {"a $DATA with run header 0x51 fails the FILE test",
       RecordBuilder().FileName(40, u"a").NonResidentData(Bytes({0x51, 1, 1, 2, 3, 4, 5, 0}), 10), false, L"", 0, 0,
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = c.record.Build();
    // The slash and 0x51 cases stop here; for them only the failing FILE test is checked.
    EXPECT_EQ(IsFileRecord(bytes.data(), bytes.size()), c.isRecord);
    if (!c.isRecord) continue;
    Read r = ReadRecord(bytes);
    ASSERT_TRUE(r.file);
    EXPECT_EQ(r.file->GetName(), c.name);
    EXPECT_EQ(r.file->GetSize(), c.size);
    EXPECT_EQ(r.file->GetState(), c.state);
    EXPECT_EQ(r.parent, c.parent);
    EXPECT_EQ(r.info.parent, c.infoParent);
    // Every case uses the builder's default number 64 and ReadRecord's sector 100.
    EXPECT_EQ(r.info.recordNumber, 64u);
    EXPECT_EQ(r.file->GetRecordSector(), 100u);
    // All eight low valid-field bits are expected to be set for each record.
    EXPECT_EQ(r.file->GetValidFields(), 0xFFu);
  }
}

TEST(NtfsRecord, ResidentDataOf200BytesPointsIntoTheRecord) {
  std::vector<uint8_t> value(200);
  for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> bytes =
      RecordBuilder().StandardInformation(0x20).FileName(40, u"r.bin", 1, 0, 0).ResidentData(value).Build();
  Read r = ReadRecord(bytes);
  ASSERT_TRUE(r.file);
  EXPECT_EQ(r.file->GetSize(), 200u);
  // The 0x20 given to StandardInformation reads back as ATTR_ARCHIVE.
  EXPECT_EQ(r.file->GetAttributes(), ATTR_ARCHIVE);
  EXPECT_EQ(r.file->GetCreationTime(), 0x01D9000000000000ull);  // $STANDARD_INFORMATION wins
  IDataRunList* runs = r.file->GetDataRunList();
  ASSERT_TRUE(runs && runs->IsResident());
  ASSERT_EQ(runs->RunCount(), 1u);
  // For resident data the single run names the record's own sector 100 and one sector, and
  // GetResidentData is used as the value's byte offset into the record.
  EXPECT_EQ(runs->Runs()[0].start, 100u);
  EXPECT_EQ(runs->Runs()[0].count, 1u);
  size_t at = static_cast<size_t>(runs->GetResidentData());
  // The bound is checked first so that a wrong offset fails the assertion instead of reading past
  // bytes.
  ASSERT_LE(at + value.size(), bytes.size());
  EXPECT_EQ(0, std::memcmp(bytes.data() + at, value.data(), value.size()));
}

TEST(NtfsRecord, UpdateSequenceDamagedInSecondSectorStillPassesWhenTheWalkIsGood) {
  std::vector<uint8_t> bytes = RecordBuilder().FileName(40, u"photo.jpg").ResidentData({1, 2, 3}).Build();
  std::vector<uint8_t> damaged = bytes;
  // Byte 1022 is in the second sector's tail, so the update-sequence check fails while the
  // attribute walk stays intact.
  damaged[1022] ^= 0xFF;
  EXPECT_FALSE(FixupsMatch(damaged.data(), damaged.size()));
  EXPECT_TRUE(IsFileRecord(damaged.data(), damaged.size()));
  // The copy shows that IsFileRecord neither applies nor undoes fixups on the caller's bytes.
  std::vector<uint8_t> before = damaged;
  IsFileRecord(damaged.data(), damaged.size());
  EXPECT_EQ(damaged, before);  // the test leaves the bytes alone
  // With a broken walk (an attribute running past the record) it fails.
  ntfstest::Put32(damaged, 56 + 4, 5000);
  EXPECT_FALSE(IsFileRecord(damaged.data(), damaged.size()));
}

// Build leaves the record as on disk; ApplyFixups puts the saved tails from 50 and 52 back at 510
// and 1022, and UndoFixups restores the sequence number, giving the disk bytes again.
TEST(NtfsRecord, FixupsApplyAndUndo) {
  std::vector<uint8_t> bytes = RecordBuilder().FileName(40, u"a").Build();
  std::vector<uint8_t> disk = bytes;
  ASSERT_TRUE(ApplyFixups(bytes.data(), bytes.size()));
  EXPECT_EQ(bytes[510], disk[50]);
  EXPECT_EQ(bytes[1022], disk[52]);
  ASSERT_TRUE(UndoFixups(bytes.data(), bytes.size()));
  EXPECT_EQ(bytes, disk);
  // A short buffer cannot hold the sectors the sequence covers.
  EXPECT_FALSE(ApplyFixups(bytes.data(), 600));
}

TEST(NtfsRecord, CompressedEncryptedAndNamedStreams) {
  const std::vector<uint8_t> run = Bytes({0x11, 0x10, 0x40, 0x00});
  // The named stream "ads" comes before the unnamed $DATA, so the reader has to pick the unnamed
  // one; flags sets only the unnamed stream's flags.
  auto build = [&](uint16_t flags) {
    return RecordBuilder()
        .FileName(40, u"f.dat")
        .NonResident(0x80, Bytes({0x11, 0x02, 0x70, 0x00}), 999, 0, 0, u"ads")
        .NonResidentData(run, 60000, 0, flags)
        .Build();
  };
  Read compressed = ReadRecord(build(0x0001));
  ASSERT_TRUE(compressed.file);
  EXPECT_EQ(compressed.file->GetAttributes(), ATTR_COMPRESSED);
  EXPECT_EQ(compressed.file->GetSize(), 60000u);  // the named stream is not the contents
  ASSERT_EQ(compressed.file->GetDataRunList()->RunCount(), 1u);
  // 0x40 is the unnamed stream's cluster, not the named stream's 0x70.
  EXPECT_EQ(compressed.file->GetDataRunList()->Runs()[0].start, 0x40u);
  Read both = ReadRecord(build(0x4001));
  // With 0x4001 only ATTR_ENCRYPTED is reported, not the compression bit too.
  EXPECT_EQ(both.file->GetAttributes(), ATTR_ENCRYPTED);
}

TEST(NtfsRecord, PiecesOfAListedFileJoinAcrossExtensionRecords) {
  CMemoryDev device(64);
  // The extension record holds the piece from VCN 16 on.
  device.Write(40, RecordBuilder(70).Base(64).NonResidentData(Bytes({0x11, 0x08, 0x60, 0x00}), 0, 16).Build());
  // The base record holds 16 clusters at 0x40 from VCN 0, and record 70 at sector 40 names base 64
  // and holds 8 clusters at 0x60 from VCN 16.
  std::vector<uint8_t> base =
      RecordBuilder().FileName(40, u"big.bin").NonResidentData(Bytes({0x11, 0x10, 0x40, 0x00}), 98304).Build();
  // Sector 40 is passed as the only extension; the size stays the base record's 98304.
  Read r = ReadRecord(base, &device, {40});
  ASSERT_TRUE(r.file);
  const auto& runs = r.file->GetDataRunList()->Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].start, 0x40u);
  EXPECT_EQ(runs[1].start, 0x60u);
  EXPECT_EQ(r.file->GetSize(), 98304u);
  // An extension record that fails the FILE test is skipped.
  CMemoryDev empty(64);
  // A device of zeros has no valid record at sector 40, so only the base run is left.
  Read without = ReadRecord(base, &empty, {40});
  EXPECT_EQ(without.file->GetDataRunList()->RunCount(), 1u);
}

// A dataSize near the top of uint64 counts as negative; CorrectSizeFromRuns with 8 sectors per
// cluster replaces it by 3 clusters * 8 * 512 = 12288 bytes.
TEST(NtfsRecord, SizeFromRunsWhenNegative) {
  std::vector<uint8_t> bytes =
      RecordBuilder().FileName(40, u"n.bin").NonResidentData(Bytes({0x11, 0x03, 0x40, 0x00}), ~0ull - 5).Build();
  Read r = ReadRecord(bytes);
  CorrectSizeFromRuns(r.file.get(), 8);
  EXPECT_EQ(r.file->GetSize(), 3u * 8 * 512);
}

TEST(NtfsRecord, SystemFilesByName) {
  auto record = [](const std::u16string& name, uint32_t attributes) {
    return RecordBuilder().StandardInformation(attributes).FileName(5, name).Build();
  };
  struct Case {
    std::u16string name;
    uint32_t attributes;
    int number;
  };
  const Case cases[] = {{u"$MFT", kHiddenSystem, 0},      {u"$MFTMirr", kHiddenSystem, 1},
                        {u"$UpCase", kHiddenSystem, 10},  {u"$Quota", kHiddenSystem, 32},
                        {u"$UsnJrnl", kHiddenSystem, -2}, {u"$MFT", 0x02, -1},
                        {u"$mft", kHiddenSystem, -1},     {u"photo.jpg", kHiddenSystem, -1}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = record(c.name, c.attributes);
    // GetSystemFileNumber reads fixed-up bytes, so the fixups are applied first. Known names with
    // hidden and system give their numbers, $UsnJrnl gives -2, and a name with other attributes or
    // other letter case gives -1.
    ApplyFixups(bytes.data(), bytes.size());
    EXPECT_EQ(GetSystemFileNumber(ByteSpan(bytes.data(), bytes.size())), c.number);
  }
}

TEST(NtfsRecord, FoldersAndUnusableNames) {
  // Flags 0x03 together with the directory name flag make a folder in both the found-file record
  // and the summary.
  Read folder = ReadRecord(RecordBuilder().Flags(0x03).FileName(5, u"DCIM", 1, kDirectoryName).Build());
  ASSERT_TRUE(folder.file);
  EXPECT_TRUE(folder.file->IsDirectory());
  EXPECT_TRUE(folder.info.isDirectory);
  EXPECT_FALSE(ReadRecord(RecordBuilder().ResidentData({1}).Build()).file);   // no $FILE_NAME
  EXPECT_FALSE(ReadRecord(RecordBuilder().FileName(5, u"").Build()).file);    // empty name
  std::u16string longName(300, u'a');
  // The test cuts the name to 255 units before building; the length byte holds 255 and reads back
  // whole.
  Read cut = ReadRecord(RecordBuilder().FileName(5, longName.substr(0, 255)).Build());
  EXPECT_EQ(cut.file->GetNameLength(), 255);
}

TEST(NtfsBootSectorTest, RecognisesAndReadsTheLabelRecord) {
  // The boot sector sets the OEM id, 512 bytes per sector at 11, 8 sectors per cluster at 13,
  // total sectors at 40 and MFT cluster 4 at 48; the expected 1024-byte record size is read back
  // from these bytes.
  CMemoryDev device(2048);
  std::vector<uint8_t> boot(512, 0);
  std::memcpy(boot.data() + 3, "NtFs    ", 8);
  ntfstest::Put16(boot, 11, 512);
  boot[13] = 8;
  ntfstest::Put32(boot, 40, 2000);
  ntfstest::Put64(boot, 48, 4);
  boot[64] = 0xF6;
  boot[510] = 0x55;
  boot[511] = 0xAA;
  EXPECT_TRUE(IsNtfsBootSector(boot.data()));
  EXPECT_EQ(ReadNtfsBootSector(ByteSpan(boot.data(), 512)).RecordBytes(), 1024u);

  // Record 3 at first sector + 4 * 8 + 3 * 2 = +38.
  std::vector<uint8_t> label = {'C', 0, 'A', 0, 'R', 0, 'D', 0};
  device.Write(100 + 38,
               RecordBuilder(3).StandardInformation(kHiddenSystem).FileName(5, u"$Volume").Resident(0x60, label).Build());
  std::wstring text = L"unchanged";
  ASSERT_TRUE(ReadNtfsVolumeLabel(&device, 100, boot.data(), &text));
  // Exactly one read of two sectors at 100 + 38 = 138: the label comes from that one record alone.
  ASSERT_EQ(device.reads.size(), 1u);
  EXPECT_EQ(device.reads[0], std::make_pair(uint64_t{138}, uint64_t{2}));
  EXPECT_EQ(text, L"CARD");
  text = L"unchanged";
  ASSERT_TRUE(ReadNtfsVolumeLabel(&device, 101, boot.data(), &text));  // no record there
  EXPECT_EQ(text, L"unchanged");
  // A limit of 2 cuts the label to "CA".
  ReadNtfsVolumeLabel(&device, 100, boot.data(), &text, 2);
  EXPECT_EQ(text, L"CA");
  EXPECT_FALSE(ReadNtfsVolumeLabel(&device, 5000, boot.data(), &text));  // unreadable

  struct Broken {
    size_t offset;
    uint8_t value;
  };
  // Byte 12 makes the sector size 1024, 13 gives 3 sectors per cluster, 510 breaks the signature
  // and 3 the OEM id; the others make a byte that is zero in the good sector nonzero. Each one
  // alone must fail.
  for (Broken b : {Broken{12, 4}, Broken{13, 3}, Broken{14, 1}, Broken{16, 2}, Broken{22, 1}, Broken{33, 1},
                   Broken{510, 0}, Broken{3, 'X'}}) {
    std::vector<uint8_t> bad = boot;
    bad[b.offset] = b.value;
    EXPECT_FALSE(IsNtfsBootSector(bad.data())) << b.offset;
  }
  std::vector<uint8_t> media = boot;
  // This is the single change that is still recognised.
  media[21] = 0x12;  // the media byte is not checked
  EXPECT_TRUE(IsNtfsBootSector(media.data()));
}

namespace {

// An INDX block whose entries name parent (with sequence seq).
std::vector<uint8_t> IndexBlock(uint64_t parent, uint16_t seq, int entries, uint16_t otherSeqAt = 0xFFFF) {
  // A 4096-byte block: the update sequence at 40 has 9 entries (number plus 8 sectors), VCN 3, and
  // entries from 64, with offsets at 24, 28 and 32 counted from 24. Each entry is 96 bytes with
  // its parent reference at +16, and a 16-byte closing entry follows.
  std::vector<uint8_t> b(4096, 0);
  std::memcpy(b.data(), "INDX", 4);
  ntfstest::Put16(b, 4, 40);
  ntfstest::Put16(b, 6, 9);
  ntfstest::Put64(b, 16, 3);  // VCN
  ntfstest::Put32(b, 24, 64 - 24);
  size_t at = 64;
  for (int i = 0; i < entries; ++i) {
    ntfstest::Put16(b, at + 8, 96);
    ntfstest::Put16(b, at + 10, 80);
    // otherSeqAt picks one entry to get seq + 1; the default 0xFFFF matches no entry.
    uint16_t s = i == otherSeqAt ? seq + 1 : seq;
    ntfstest::Put64(b, at + 16, parent | (uint64_t{s} << 48));
    at += 96;
  }
  ntfstest::Put16(b, at + 8, 16);
  ntfstest::Put32(b, at + 12, 2);
  at += 16;
  ntfstest::Put32(b, 28, static_cast<uint32_t>(at - 24));
  ntfstest::Put32(b, 32, 4096 - 24);
  ntfstest::Put16(b, 40, 7);
  // Sequence number 7 replaces each sector's tail, whose bytes are saved from offset 42.
  for (int s = 0; s < 8; ++s) {
    size_t tail = 512 * (s + 1) - 2;
    b[42 + 2 * s] = b[tail];
    b[43 + 2 * s] = b[tail + 1];
    ntfstest::Put16(b, tail, 7);
  }
  return b;
}

}  // namespace

TEST(NtfsIndexBlock, RecognisesBlocksWhoseEntriesShareAParent) {
  IndexBlockInfo info;
  std::vector<uint8_t> good = IndexBlock(77, 3, 4);
  ASSERT_TRUE(ReadIndexBlock(good.data(), good.size(), &info));
  EXPECT_EQ(info.owner, 77u);
  EXPECT_EQ(info.vcn, 3u);
  EXPECT_EQ(GetIndexOwner(good.data(), good.size()), 77u);

  // One entry with a different sequence means the entries no longer share a parent.
  std::vector<uint8_t> mixed = IndexBlock(77, 3, 4, 2);
  EXPECT_FALSE(IsIndexBlock(mixed.data(), mixed.size()));
  std::vector<uint8_t> badSequence = good;
  // 2046 is the tail of the fourth sector, so its update sequence no longer matches.
  badSequence[2046] ^= 1;
  EXPECT_FALSE(IsIndexBlock(badSequence.data(), badSequence.size()));
  std::vector<uint8_t> badCount = good;
  // A count of 8 no longer matches the block's 8 sectors plus the number.
  ntfstest::Put16(badCount, 6, 8);
  EXPECT_FALSE(IsIndexBlock(badCount.data(), badCount.size()));
  EXPECT_FALSE(IsIndexBlock(good.data(), 3000));  // fewer sectors than the sequence covers
  std::vector<uint8_t> zeroLength = good;
  // 64 + 96 + 8 is the second entry's length field.
  ntfstest::Put16(zeroLength, 64 + 96 + 8, 0);
  EXPECT_FALSE(IsIndexBlock(zeroLength.data(), zeroLength.size()));
}

TEST(NtfsSingleRecordReaders, ResidentDataAndEfsStream) {
  CMemoryDev device(4096);
  device.Write(200, RecordBuilder().FileName(5, u"ten.txt").ResidentData(Bytes({'0', '1', '2', '3', '4', '5', '6',
                                                                                 '7', '8', '9'})).Build());
  device.Write(210, RecordBuilder().FileName(5, u"big.bin").NonResidentData(Bytes({0x11, 0x01, 0x40, 0}), 4096)
                        .Build());
  // fileAt copies 1024 bytes from the device and reads them as a record at that sector.
  auto fileAt = [&](uint64_t sector) {
    std::vector<uint8_t> bytes(1024);
    std::memcpy(bytes.data(), device.Sector(sector), 1024);
    FileRecordView view(bytes.data(), bytes.size(), sector, &device);
    return CreateFileProperties(view);
  };
  auto ten = fileAt(200);
  auto big = fileAt(210);
  uint8_t buffer[4096];
  size_t length = 0;
  ASSERT_TRUE(ReadResidentData(ten.get(), &device, buffer, sizeof(buffer), &length));
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(0, std::memcmp(buffer, "0123456789", 10));
  // A buffer one byte short fails instead of cutting the data, and a non-resident file fails
  // outright.
  EXPECT_FALSE(ReadResidentData(ten.get(), &device, buffer, 9, &length));
  EXPECT_FALSE(ReadResidentData(big.get(), &device, buffer, sizeof(buffer), &length));

  // Through tree nodes: a folder's node and a non-NTFS record give nothing.
  CFileNode node(std::move(ten));
  // Only a file node with NTFS properties opens; a directory, other properties and a file-system
  // node each fail.
  EXPECT_TRUE(OpenFileRecord(&node, &device));
  auto folderRecord = std::make_unique<CNTFSFileProperties>();
  folderRecord->SetAttributes(ATTR_DIRECTORY);
  CFileNode folder(std::move(folderRecord));
  EXPECT_FALSE(OpenFileRecord(&folder, &device));
  CFileNode other(std::make_unique<CMyFileProperties>());
  EXPECT_FALSE(OpenFileRecord(&other, &device));
  CFileSystemNode root(std::make_unique<CNTFSFileProperties>());
  EXPECT_FALSE(OpenFileRecord(&root, &device));

  // $EFS stream: non-resident at cluster 0x40 (8 sectors per cluster), 600 bytes.
  std::vector<uint8_t> efs(4096, 0);
  // The stream's first eight bytes hold 600, the $EFS attribute's size; it lies at partition start
  // 1000 plus cluster 0x40 times 8 sectors.
  ntfstest::Put64(efs, 0, 600);
  device.Write(1000 + 0x40 * 8, efs);
  device.Write(220, RecordBuilder()
                        .FileName(5, u"secret.doc")
                        .NonResident(0x100, Bytes({0x11, 0x01, 0x40, 0}), 600, 0, 0, u"$EFS")
                        .Build());
  auto secret = fileAt(220);
  std::vector<uint8_t> out(65536);
  ASSERT_TRUE(ReadEfsStream(secret.get(), &device, 1000, 8, out.data(), out.size(), &length));
  EXPECT_EQ(length, 600u);
  // The first eight bytes must equal the stream's size.
  ntfstest::Put64(efs, 0, 601);
  device.Write(1000 + 0x40 * 8, efs);
  EXPECT_FALSE(ReadEfsStream(secret.get(), &device, 1000, 8, out.data(), out.size(), &length));
  // A run that would pass the buffer is not read.
  ntfstest::Put64(efs, 0, 600);
  device.Write(1000 + 0x40 * 8, efs);
  // Reads are cleared so the loop sees only this call; with 4095 bytes of room the 4096-byte
  // cluster is never read.
  device.reads.clear();
  EXPECT_FALSE(ReadEfsStream(secret.get(), &device, 1000, 8, out.data(), 4095, &length));
  for (const auto& read : device.reads) EXPECT_NE(read.first, 1000u + 0x40 * 8);
}
