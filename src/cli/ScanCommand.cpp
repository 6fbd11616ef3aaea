#include <cstdio>

#include "cli/Commands.h"
#include "cli/ProgressLine.h"
#include "cli/ScanSource.h"
#include "cli/TerminalText.h"
#include "cli/TreeReport.h"

int RunScan(const CliOptions& options) {
  ProgressLine line;
  ScannedSource scanned;
  std::string error;
  int code = ScanSource(options.source, line, &scanned, &error);
  if (code == EXIT_CANCELLED) {
    std::fprintf(stderr, "quillmark-recover: scan cancelled\n");
    return code;
  }
  if (code != EXIT_DONE) {
    std::fprintf(stderr, "quillmark-recover: %s\n", error.c_str());
    return code;
  }
  std::printf("Scanned %s: %s in %.1f s\n", TerminalText(scanned.name).c_str(),
              SizeText(scanned.device->GetSectorCount() * 512).c_str(), scanned.seconds);
  if (const std::string unreadable = UnreadableLine(scanned.report.unreadable); !unreadable.empty()) {
    std::printf("%s\n", unreadable.c_str());
  }
  PrintPartitions(stdout, scanned.report);
  const auto summaries = SummariseTree(scanned.root.get());
  PrintSummary(stdout, summaries);
  if (options.list) PrintTree(stdout, scanned.root.get());
  if (!options.jsonPath.empty() &&
      !WriteJson(options.jsonPath, scanned.path, scanned.device->GetSectorCount(), scanned.report,
                 scanned.root.get(), &error)) {
    std::fprintf(stderr, "quillmark-recover: %s\n", error.c_str());
    return EXIT_DEVICE_OR_TARGET;
  }
  if (CountFiles(summaries) == 0) {
    std::printf("Nothing found.\n");
    return EXIT_NOTHING_FOUND;
  }
  return EXIT_DONE;
}
