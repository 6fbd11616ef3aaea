// Fuzz target: FILE records with their found-file records, index blocks,
// run lists, $LogFile pages and volume labels, then the whole engine and
// the tree builder over the input taken as a small disk.
#include <cstdint>
#include <cstring>
#include <vector>

#include "MemoryDev.h"
#include "fs/FileNode.h"
#include "NtfsScanHarness.h"
#include "fs/ntfs/CommonFileRecordInfo.h"
#include "fs/ntfs/CreateFileProperties.h"
#include "fs/ntfs/FileRecord.h"
#include "fs/ntfs/FileRecordView.h"
#include "fs/ntfs/IndexBlock.h"
#include "fs/ntfs/LogFileEvidence.h"
#include "fs/ntfs/NTFSDirectoryBuilder.h"
#include "fs/ntfs/RunList.h"
#include "fs/ntfs/ScannedFileRecord.h"
#include "fs/ntfs/VolumeLabel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint64_t sectors = (size + 511) / 512;
  qmtest::CMemoryDev device(sectors + 2);
  std::vector<uint8_t> padded(sectors * 512, 0);
  if (size) std::memcpy(padded.data(), data, size);
  device.Write(0, padded);

  std::vector<uint8_t> bytes(data, data + size);
  if (IsFileRecord(bytes.data(), bytes.size())) {
    // Extension records are looked for in the input itself.
    std::vector<uint64_t> extensions;
    for (uint64_t s = 2; s < sectors && extensions.size() < 4; s += 2) extensions.push_back(s);
    FileRecordView view(bytes.data(), bytes.size(), 0, &device, extensions);
    CCommonFileRecordInfo info;
    ReadRecordInfo(view, &info);
    uint64_t parent = 0;
    if (auto file = CreateFileProperties(view, &parent)) CorrectSizeFromRuns(file.get(), 8);
    ReadScannedFileRecord(view);
  }
  IsIndexBlock(data, size);
  std::vector<DataRun> runs;
  DecodeRunList(ByteSpan(data, size), &runs);
  runs.clear();
  DecodeRunList(ByteSpan(data, size), &runs, 8);
  IsRestartPage(data, size);
  IsRecordPage(data, size);
  std::wstring label;
  ReadVolumeLabel(ByteSpan(data, size), &label, 100);

  CNTFSSearchController engine;
  ntfstest::RunSweep(engine, &device, 7);
  size_t built = 0;
  for (const auto& partition : ntfstest::Collect(engine)) {
    if (built++ == 3) break;
    CNTFSDirectoryBuilder builder(engine.MftRecords(), engine.RecordStreams(), *partition, nullptr, &device, 0,
                                  nullptr);
    delete builder.Build();
  }
  return 0;
}
