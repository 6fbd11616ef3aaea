/*
 * Runs the scan command. It either scans the source anew or opens a saved scan without needing its
 * source. It then prints partitions, a summary, carved copies and, if asked, the whole tree,
 * writes an optional JSON report and can save the scan. Exit codes report output errors first,
 * then a scan stopped by an error, then whether anything was found.
 */
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "app/WideText.h"
#include "cli/Commands.h"
#include "cli/ProgressLine.h"
#include "cli/SavedSession.h"
#include "cli/ScanSource.h"
#include "cli/TargetCheck.h"
#include "cli/TerminalText.h"
#include "cli/TreeReport.h"
#include "fs/FileTime.h"
#include "scan/ScanFile.h"

namespace {

// Keeps the scan in options.savePath; false with the reason on stderr.
bool SaveScan(const CliOptions& options, const ScannedSource& scanned) {
  qm::ScanFacts facts;
  // The saved facts tie the tree to the source's identity and partitions, with the save time and
  // evidence read from the device, which OpenSession later compares against.
  facts.source = IdentityOf(scanned);
  facts.partitions = scanned.report.partitions;
  facts.savedAt = FileTimeFromUnix(std::time(nullptr));
  facts.evidence = qm::ReadScanEvidence(scanned.device, scanned.report.partitions, scanned.root.get());
  std::wstring error;
  if (!qm::SaveScanFile(options.savePath, facts, scanned.root.get(), &error)) {
    std::fprintf(stderr, "quillmark-recover: %s\n", WideToUtf8(error).c_str());
    return false;
  }
  std::printf("Saved the scan to %s.\n", options.savePath.c_str());
  return true;
}

int ScanNew(const CliOptions& options, ProgressLine& line, ScannedSource* scanned, std::string* error) {
  ScanInputs inputs;
  // Open failures keep their own exit code.
  if (int code = OpenSource(options.source, scanned, &inputs, error); code != EXIT_DONE) return code;
  // Asked before the scan, so that a long scan is not wasted.
  if (!CheckWritePaths(options, false, scanned->path, error)) return EXIT_DEVICE_OR_TARGET;
  return ScanOpened(inputs, line, scanned, error);
}

}  // namespace

int RunScan(const CliOptions& options) {
  ProgressLine line;
  ScannedSource scanned;
  std::string error;
  qm::ScanFacts saved;
  const bool session = !options.sessionPath.empty();
  int code = session ? OpenSession(options, false, &scanned, &saved, &error) : ScanNew(options, line, &scanned, &error);
  if (code == EXIT_DONE && session &&
      !CheckWritePaths(options, false, scanned.device ? scanned.path : saved.source.path, &error)) {
    code = EXIT_DEVICE_OR_TARGET;
  }
  if (code == EXIT_CANCELLED) {
    std::fprintf(stderr, "quillmark-recover: scan cancelled\n");
    return code;
  }
  if (code != EXIT_DONE) {
    std::fprintf(stderr, "quillmark-recover: %s\n", error.c_str());
    return code;
  }
  // In session mode the sector count and path come from the saved facts, since the device may be
  // missing.
  const uint64_t sectors = session ? saved.source.sectorCount : scanned.device->GetSectorCount();
  const std::string sourcePath = session ? saved.source.path : scanned.path;
  if (!session) {
    std::printf("Scanned %s: %s in %.1f s\n", TerminalText(scanned.name).c_str(), SizeText(sectors * 512).c_str(),
                scanned.seconds);
  }
  if (const std::string unreadable = UnreadableLine(scanned.report.unreadable); !unreadable.empty()) {
    std::printf("%s\n", unreadable.c_str());
  }
  PrintPartitions(stdout, scanned.report);
  const auto summaries = SummariseTree(scanned.root.get());
  PrintSummary(stdout, summaries);
  PrintCarvedCopies(stdout, scanned.report);
  if (options.list) PrintTree(stdout, scanned.root.get());
  if (!options.jsonPath.empty() &&
      !WriteJson(options.jsonPath, sourcePath, sectors, scanned.report, scanned.root.get(), &error)) {
    std::fprintf(stderr, "quillmark-recover: %s\n", error.c_str());
    return EXIT_DEVICE_OR_TARGET;
  }
  // The reports and the saved scan are written before a stop error is reported, so a scan cut
  // short is still kept.
  if (!options.savePath.empty() && !SaveScan(options, scanned)) return EXIT_DEVICE_OR_TARGET;
  if (!scanned.stoppedError.empty()) {
    std::fprintf(stderr, "quillmark-recover: %s\n", scanned.stoppedError.c_str());
    return EXIT_DEVICE_OR_TARGET;
  }
  // Whether anything was found is decided from the summary counts, after all output is written.
  if (CountFiles(summaries) == 0) {
    std::printf("Nothing found.\n");
    return EXIT_NOTHING_FOUND;
  }
  return EXIT_DONE;
}
