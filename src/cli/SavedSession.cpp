/*
 * Opens a saved scan in place of a new one. It loads the tree and facts, prints which source was
 * scanned and when, then tries to reopen that source, or the override given, and compares the two.
 * How a missing or changed source ends depends on needSource and --force.
 */
#include "cli/SavedSession.h"

#include <cstdio>
#include <ctime>

#include "app/TextIds.h"
#include "app/WideText.h"
#include "cli/ProgressLine.h"
#include "cli/SessionSource.h"
#include "fs/FileTime.h"
#include "scan/ScanFile.h"
#include "scan/SessionText.h"

namespace {

std::wstring LocalTimeText(uint64_t fileTime) {
  const time_t t = static_cast<time_t>(UnixFromFileTime(fileTime));
  std::tm tm{};
  char text[32] = "?";
  // A zero time, or one that localtime_r cannot convert, stays "?".
  if (fileTime != 0 && localtime_r(&t, &tm)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
  return Utf8ToWide(text);
}

void PrintDifferences(std::FILE* out, const std::string& name, const std::vector<std::wstring>& differences) {
  std::fprintf(out, "%s\n",
               WideToUtf8(qm::SessionText(qm::text::kDiffersFromTheScannedSource, {Utf8ToWide(name)})).c_str());
  for (const std::wstring& d : differences) std::fprintf(out, "  - %s\n", WideToUtf8(d).c_str());
}

}  // namespace

int OpenSession(const CliOptions& options, bool needSource, ScannedSource* out, qm::ScanFacts* facts,
                std::string* error) {
  std::wstring loadError;
  if (!qm::LoadScanFile(options.sessionPath, facts, &out->root, &loadError)) {
    *error = WideToUtf8(loadError);
    return EXIT_DEVICE_OR_TARGET;
  }
  out->report.partitions = facts->partitions;
  out->report.unreadable = facts->unreadable;
  // Only a warning on stderr; loading goes on.
  if (!facts->evidence.kept) {
    std::fprintf(stderr, "quillmark-recover: %s\n",
                 WideToUtf8(qm::SessionText(qm::text::kWasSavedByAnOlder, {Utf8ToWide(options.sessionPath)})).c_str());
  }
  const qm::SourceIdentity& saved = facts->source;
  std::printf("%s\n", WideToUtf8(qm::SessionText(
                                     qm::text::kSavedScanSaved,
                                     {Utf8ToWide(options.sessionPath), Utf8ToWide(saved.path),
                                      Utf8ToWide(SizeText(saved.sectorCount * 512)), LocalTimeText(facts->savedAt)}))
                          .c_str());

  std::string openError;
  const int code = OpenSavedSource(saved, options.sourceOverride, out, &openError);
  if (code != EXIT_DONE) {
    if (needSource) {
      *error = openError;
      // The hint to connect the source is added only when no override was given.
      if (options.sourceOverride.empty())
        *error += ". " + WideToUtf8(qm::SessionText(qm::text::kConnectTheScannedSourceOr));
      return code;
    }
    std::printf("%s\n", WideToUtf8(qm::SessionText(qm::text::kTheScannedSourceIsNot, {Utf8ToWide(openError)})).c_str());
    // Without needSource a missing source is not an error: the tree stays usable, and device is
    // left null for the caller to test.
    out->device = nullptr;
    return EXIT_DONE;
  }
  std::vector<std::wstring> differences = DifferencesFrom(saved, *out);
  // Identity differences and metadata differences of the reopened device are reported together.
  for (std::wstring& d : qm::MetadataDifferences(facts->evidence, out->device)) differences.push_back(std::move(d));
  if (differences.empty()) {
    std::printf("%s\n",
                WideToUtf8(qm::SessionText(qm::text::kTheScannedSourceIsConnected, {Utf8ToWide(out->name)})).c_str());
    return EXIT_DONE;
  }
  // Without needSource the differences are only listed on stdout; with it they go to stderr and
  // stop the command unless --force is given.
  if (!needSource) {
    PrintDifferences(stdout, out->name, differences);
    return EXIT_DONE;
  }
  PrintDifferences(stderr, out->name, differences);
  if (!options.force) {
    *error = WideToUtf8(qm::SessionText(qm::text::kGiveForceToUseIt));
    return EXIT_DEVICE_OR_TARGET;
  }
  std::fprintf(stderr, "%s\n", WideToUtf8(qm::SessionText(qm::text::kGoingOnWithAChanged)).c_str());
  return EXIT_DONE;
}
