#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/ProgressCallbacks.h"
#include "cli/ProgressLine.h"
#include "cli/SavedSession.h"
#include "cli/ScanSource.h"
#include "cli/Selection.h"
#include "cli/TargetCheck.h"
#include "cli/TreeReport.h"
#include "scan/RecoverCheckedTree.h"
#include "scan/RecoveryJob.h"

int RunRecover(const CliOptions& options) {
  ProgressLine line;
  ScannedSource scanned;
  std::string error;
  qm::ScanFacts saved;
  const bool session = !options.sessionPath.empty();
  int code = session ? OpenSession(options, true, &scanned, &saved, &error)
                     : ScanSource(options.source, line, &scanned, &error);
  if (code == EXIT_CANCELLED) {
    std::fprintf(stderr, "quillmark-recover: scan cancelled, nothing saved\n");
    return code;
  }
  if (code != EXIT_DONE) {
    std::fprintf(stderr, "quillmark-recover: %s\n", error.c_str());
    return code;
  }
  CFileSystemNode* root = scanned.root.get();
  if (!session) {
    std::printf("Scanned %s: %s in %.1f s\n", scanned.name.c_str(),
                SizeText(scanned.device->GetSectorCount() * 512).c_str(), scanned.seconds);
  }
  PrintSummary(stdout, SummariseTree(root));

  size_t ticked = 0;
  if (!TickSelectedFiles(root, options, &ticked, &error)) {
    std::fprintf(stderr, "quillmark-recover: %s\n", error.c_str());
    return EXIT_USAGE;
  }
  if (ticked == 0) {
    std::printf("No file to save%s.\n", root->Statistics().files ? " matches the filters" : " was found");
    return EXIT_NOTHING_FOUND;
  }
  if (!CheckTarget(options.target, scanned.path, root, options.force, &error)) {
    std::fprintf(stderr, "quillmark-recover: %s\n", error.c_str());
    return EXIT_DEVICE_OR_TARGET;
  }

  TreeStatistics stats;
  root->GetTreeStatistics(&stats);
  CliRecoverCallback callback(line);
  RecoveryJob job;
  job.callback = &callback;
  job.device = scanned.device;
  callback.BeginRecovery(static_cast<int>(stats.checkedFiles), stats.checkedBytes);
  std::vector<std::string> folders;
  bool targetFailed = false;
  for (CFileNode* child = root->GetFirstChild(); child && job.status != RECOVER_CANCELLED;
       child = child->GetNextSibling()) {
    if (!child->IsFileSystemRoot() || !child->GetRecord() || child->GetRecord()->GetCheckState() == CHECK_NONE) {
      continue;
    }
    if (RecoverCheckedTree(job, child, options.target)) {
      folders.push_back(job.createdFolder);
    } else {
      targetFailed = true;
    }
  }
  line.Finish();

  const bool cancelled = job.status == RECOVER_CANCELLED || Interrupted();
  std::printf("%s %llu of %u files (%s) into:\n", cancelled ? "Cancelled after saving" : "Saved",
              static_cast<unsigned long long>(job.filesWritten), stats.checkedFiles,
              SizeText(job.bytesWritten).c_str());
  for (const std::string& f : folders) std::printf("  %s\n", f.c_str());
  if (!job.failedFiles.empty()) {
    std::printf("%zu files could not be saved:\n", job.failedFiles.size());
    for (const std::string& f : job.failedFiles) std::printf("  %s\n", f.c_str());
  }
  if (cancelled) return EXIT_CANCELLED;
  if (targetFailed) {
    std::fprintf(stderr, "quillmark-recover: a folder could not be created in %s\n", options.target.c_str());
    return EXIT_DEVICE_OR_TARGET;
  }
  return job.failedFiles.empty() ? EXIT_DONE : EXIT_DEVICE_OR_TARGET;
}
