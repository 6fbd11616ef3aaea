/*
 * Runs the recover command. It gets a file tree either from a saved scan or from a new scan of the
 * source, prints what was found, ticks the files the options select, checks the target, and saves
 * the ticked files while a CliRecoverCallback shows progress. Afterwards it prints a line for each
 * file that is not a complete copy, a summary, the folders written into and an optional JSON
 * report, then turns the outcome into an exit code. Write paths are checked before any saving, and
 * before the scan when one is run.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliText.h"
#include "app/TextIds.h"
#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/ProgressCallbacks.h"
#include "cli/ProgressLine.h"
#include "cli/SavedSession.h"
#include "cli/ScanSource.h"
#include "cli/Selection.h"
#include "cli/TargetCheck.h"
#include "cli/TerminalText.h"
#include "cli/TreeReport.h"
#include "fs/FileNode.h"
#include "scan/RecoverCheckedTree.h"
#include "scan/RecoveryJob.h"

namespace {

constexpr size_t kPartsShown = 4;

std::string PartsText(const std::vector<FilePart>& parts) {
  std::string text;
  for (size_t i = 0; i < parts.size() && i < kPartsShown; ++i) {
    const FilePart& p = parts[i];
    if (i > 0) text += ", ";
    // Inclusive byte range: offset 4096 with length 512 prints "4096-4607".
    text += std::to_string(p.offset) + "-" + std::to_string(p.offset + p.length - 1);
  }
  // At most kPartsShown ranges are listed; any more are marked by a trailing ellipsis.
  if (parts.size() > kPartsShown) text += ", ...";
  return text;
}

// One line for each file that is not a complete copy, one for each thing
// wrong with a damaged one.
void PrintIncompleteFiles(const RecoveryJob& job) {
  for (const FileOutcome& o : job.outcomes) {
    const std::string path = TerminalText(o.path);
    if (o.kind == FILE_DAMAGED) {
      if (o.unreadableBytes > 0) {
        std::printf("%s\n", CliText(qm::text::kDamagedBytesUnreadableWrittenAs,
                                    {path, std::to_string(o.unreadableBytes), PartsText(o.unreadable)})
                                .c_str());
      }
      if (o.overwrittenBytes > 0) {
        std::printf("%s\n", CliText(qm::text::kDamagedBytesOverwrittenByAnother,
                                    {path, std::to_string(o.overwrittenBytes), PartsText(o.overwritten)})
                                .c_str());
      }
      if (o.missingBytes > 0) {
        // The size comes from the file's record, or 0 when there is none; the line shows the bytes
        // present, size less the missing bytes, against the size.
        const uint64_t size = o.node && o.node->GetRecord() ? o.node->GetRecord()->GetSize() : 0;
        std::printf("%s\n", CliText(qm::text::kDamagedCutShortOfBytes,
                                    {path, std::to_string(size - o.missingBytes), std::to_string(size)})
                                .c_str());
      }
      if (!o.sharedWith.empty()) {
        std::printf("%s\n",
                    CliText(qm::text::kDamagedOnTheSameSectors, {path, TerminalText(o.sharedWith)}).c_str());
      }
    } else if (o.kind == FILE_FAILED) {
      std::printf("%s\n", CliText(qm::text::kFailed, {path, TerminalText(FailureText(o))}).c_str());
    }
  }
}

// "Saved 58 of 60 files; 2 have unreadable parts": complete copies of the
// ticked files, then the damaged ones and those not saved.
std::string SummaryLine(const RecoveryJob& job, uint32_t ticked, bool cancelled) {
  const std::string complete = std::to_string(job.Count(FILE_COMPLETE));
  std::string line = CliText(cancelled ? qm::text::kCancelledAfterSavingOfFiles : qm::text::kSavedOfFiles,
                             {complete, std::to_string(ticked)});
  const size_t damaged = job.Count(FILE_DAMAGED);
  // Unreadable parts are the common case on a failing card; other damage
  // is named on the files' own lines.
  const bool onlyUnreadable = std::all_of(job.outcomes.begin(), job.outcomes.end(), [](const FileOutcome& o) {
    // True when no damaged file has anything but unreadable parts, and also when none is damaged,
    // in which case the tests below add nothing.
    return o.kind != FILE_DAMAGED || (o.missingBytes == 0 && o.overwrittenBytes == 0 && o.sharedWith.empty());
  });
  if (damaged == 1) line += CliText(onlyUnreadable ? qm::text::k1HasUnreadableParts : qm::text::k1IsDamaged);
  if (damaged > 1) {
    line += CliText(onlyUnreadable ? qm::text::kHaveUnreadableParts : qm::text::kAreDamaged,
                    {std::to_string(damaged)});
  }
  if (const size_t failed = job.Count(FILE_FAILED))
    line += CliText(qm::text::kCouldNotBeSaved, {std::to_string(failed)});
  return line;
}

// Opens the source and checks where the files and the report will go
// before scanning, so that a long scan is not wasted.
int OpenAndScan(const CliOptions& options, ProgressLine& line, ScannedSource* scanned, std::string* error) {
  ScanInputs inputs;
  // A failure to open is passed on with its own code.
  if (int code = OpenSource(options.source, scanned, &inputs, error); code != EXIT_DONE) return code;
  if (!CheckWritePaths(options, true, scanned->path, error)) return EXIT_DEVICE_OR_TARGET;
  return ScanOpened(inputs, line, scanned, error);
}

}  // namespace

int RunRecover(const CliOptions& options) {
  ProgressLine line;
  ScannedSource scanned;
  std::string error;
  qm::ScanFacts saved;
  const bool session = !options.sessionPath.empty();
  // A saved scan must have its source here, since files are read from the device; on that path the
  // write paths are checked only after loading, on the next line.
  int code = session ? OpenSession(options, true, &scanned, &saved, &error) : OpenAndScan(options, line, &scanned, &error);
  if (code == EXIT_DONE && session && !CheckWritePaths(options, true, scanned.path, &error)) code = EXIT_DEVICE_OR_TARGET;
  if (code == EXIT_CANCELLED) {
    std::fprintf(stderr, "quillmark-recover: scan cancelled, nothing saved\n");
    return code;
  }
  if (code != EXIT_DONE) {
    std::fprintf(stderr, "quillmark-recover: %s\n", error.c_str());
    return code;
  }
  CFileSystemNode* root = scanned.root.get();
  // A saved session has already printed where it came from, so only a fresh scan reports its size
  // and time.
  if (!session) {
    std::printf("Scanned %s: %s in %.1f s\n", TerminalText(scanned.name).c_str(),
                SizeText(scanned.device->GetSectorCount() * 512).c_str(), scanned.seconds);
  }
  if (const std::string unreadable = UnreadableLine(scanned.report.unreadable); !unreadable.empty()) {
    std::printf("%s\n", unreadable.c_str());
  }
  PrintSummary(stdout, SummariseTree(root));
  PrintCarvedCopies(stdout, scanned.report);
  // A scan that stopped on an error is reported, and nothing is saved from its partial tree.
  if (!scanned.stoppedError.empty()) {
    std::fprintf(stderr, "quillmark-recover: %s; %s\n", scanned.stoppedError.c_str(),
                 CliText(qm::text::kNothingWasSavedTheFiles).c_str());
    return EXIT_DEVICE_OR_TARGET;
  }

  size_t ticked = 0;
  if (!TickSelectedFiles(root, options, &ticked, &error)) {
    std::fprintf(stderr, "quillmark-recover: %s\n", error.c_str());
    return EXIT_USAGE;
  }
  if (ticked == 0) {
    // Tells an empty tree apart from one whose files all missed the filters.
    std::printf("No file to save%s.\n", root->Statistics().files ? " matches the filters" : " was found");
    return EXIT_NOTHING_FOUND;
  }
  if (!CheckTarget(options.target, scanned.path, root, options.force, &error)) {
    std::fprintf(stderr, "quillmark-recover: %s\n", TerminalText(error).c_str());
    return EXIT_DEVICE_OR_TARGET;
  }

  TreeStatistics stats;
  root->GetTreeStatistics(&stats);
  CliRecoverCallback callback(line);
  RecoveryJob job;
  job.callback = &callback;
  job.device = scanned.device;
  job.sortCarvedByDate = options.sortByDate;
  if (session) job.evidence = &saved.evidence;
  // The totals are those of the checked files, so the progress measures only what will be saved.
  callback.BeginRecovery(static_cast<int>(stats.checkedFiles), stats.checkedBytes);
  std::vector<std::string> folders;
  // A nonzero count means a target folder failed; folders collects the ones written into.
  const bool targetFailed = RecoverTickedRoots(job, root, options.target, &folders) > 0;
  // Ends the progress line before the report, so the first printed line does not share it.
  line.Finish();

  // Either the job's own status or a signal received while saving marks the run as cancelled.
  const bool cancelled = job.status == RECOVER_CANCELLED || Interrupted();
  PrintIncompleteFiles(job);
  std::printf("%s\n", SummaryLine(job, stats.checkedFiles, cancelled).c_str());
  std::printf("%s\n", CliText(qm::text::kWrittenInto, {SizeText(job.bytesWritten)}).c_str());
  for (const std::string& f : folders) std::printf("  %s\n", TerminalText(f).c_str());
  // The JSON report is written even after a cancel, before the exit code is chosen.
  if (!options.jsonPath.empty() &&
      !WriteJson(options.jsonPath, scanned.path, scanned.device->GetSectorCount(), scanned.report, root, &error,
                 &job.outcomes)) {
    std::fprintf(stderr, "quillmark-recover: %s\n", error.c_str());
    return EXIT_DEVICE_OR_TARGET;
  }
  // Codes are chosen in order: cancelled, then a target failure with no file written, then all
  // complete; otherwise, for example 58 of 60 complete with some files written, the result is
  // EXIT_INCOMPLETE, and with none written it is EXIT_DEVICE_OR_TARGET.
  if (cancelled) return EXIT_CANCELLED;
  if (targetFailed && job.filesWritten == 0) {
    std::fprintf(stderr, "quillmark-recover: a folder could not be created in %s\n",
                 TerminalText(options.target).c_str());
    return EXIT_DEVICE_OR_TARGET;
  }
  const bool allComplete = !targetFailed && job.Count(FILE_COMPLETE) == job.outcomes.size();
  if (allComplete) return EXIT_DONE;
  return job.filesWritten > 0 ? EXIT_INCOMPLETE : EXIT_DEVICE_OR_TARGET;
}
