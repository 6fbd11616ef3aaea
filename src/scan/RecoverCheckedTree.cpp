/*
 * Writes the checked part of each found file system tree into a new, uniquely named folder under a
 * target. RecoverTickedRoots first deletes part files left by killed runs, then handles each
 * checked file system root. RecoverCheckedTree builds cluster claims for its tree on a worker
 * thread while the caller pumps, walks the tree, and then marks files that share sectors with
 * another saved file. Each checked file gets one FileOutcome in job.outcomes. Files that are
 * wholly overwritten are recorded as failed and not written.
 */
#include "scan/RecoverCheckedTree.h"

#include <unordered_map>
#include <vector>

#include "app/Log.h"
#include "app/WideText.h"
#include "fs/FileNode.h"
#include "fs/WorkerPump.h"
#include "raw/RAWFileProperties.h"
#include "scan/DateFolders.h"
#include "scan/LeftoverParts.h"
#include "scan/ClusterClaims.h"
#include "scan/RecoveryJob.h"
#include "scan/SafeFileName.h"
#include "scan/TargetFolder.h"
#include "scan/UniqueNames.h"
#include "scan/WriteRecoveredFile.h"

namespace {

// A file whose every byte lies where another file holds the sectors is not
// written: what stands there is that file's.
bool OverwrittenWhole(const qm::ClaimsOnFile& on, const IFileProperties* record, FileOutcome* outcome) {
  // Zero overwritten bytes never count as whole, even for an empty file. With size 4096, 4096
  // overwritten bytes fail the file; 2048 lets it be written and later marked damaged.
  if (on.overwrittenBytes == 0 || on.overwrittenBytes < record->GetSize()) return false;
  outcome->kind = FILE_FAILED;
  outcome->reason = FAIL_OVERWRITTEN;
  outcome->overwrittenBytes = on.overwrittenBytes;
  outcome->overwritten = on.overwritten;
  return true;
}

// Depth first in sibling order, with an explicit stack: a crafted disk can
// nest folders deeper than a recursive walk could go. A folder that could
// not be created is absent (not open); its files go to the target folder.
int WalkTree(RecoveryJob& job, CFileNode* top, TargetFolder topFolder, const TargetFolder& target,
             const qm::ClusterClaims& claims, bool windowsNames) {
  struct Frame {
    CFileNode* next;
    TargetFolder folder;
  };
  std::vector<Frame> stack;
  stack.push_back({top->GetFirstChild(), std::move(topFolder)});
  DateFolders dateFolders;
  while (!stack.empty()) {
    CFileNode* child = stack.back().next;
    // An exhausted chain pops its frame, and the walk resumes with the parent's next sibling.
    if (!child) {
      stack.pop_back();
      continue;
    }
    // The frame advances before this child is handled, so each continue below keeps the walk's
    // place.
    stack.back().next = child->GetNextSibling();
    IFileProperties* record = child->GetRecord();
    // Unchecked folders are never pushed, so their whole subtree is skipped.
    if (!record || record->GetCheckState() == CHECK_NONE) continue;
    const std::string name = MakeSafeFileName(record->GetName(), windowsNames);
    if (record->IsDirectory()) {
      TargetFolder sub;
      // A failed creation also leaves sub closed. The frame is pushed anyway so the folder's
      // children are still walked.
      if (stack.back().folder.IsOpen()) CreateUniqueFolder(stack.back().folder, name, &sub);
      stack.push_back({child->GetFirstChild(), std::move(sub)});
      continue;
    }
    const TargetFolder* current = &stack.back().folder;
    const auto* carved = dynamic_cast<const CRAWFileProperties*>(record);
    if (job.sortCarvedByDate && carved && carved->GetCaptureTime()) {
      // Date folders hang off the bottom frame's folder, not the current subfolder. A null ForTime
      // keeps the current folder.
      if (const TargetFolder* day = dateFolders.ForTime(stack.front().folder, carved->GetCaptureTime())) current = day;
    }
    const qm::ClaimsOnFile& on = claims.Of(child);
    FileOutcome outcome;
    outcome.node = child;
    outcome.name = WideToUtf8(record->GetName());
    outcome.path = JoinPath((current->IsOpen() ? *current : target).Path(), name);
    if (OverwrittenWhole(on, record, &outcome)) {
      job.outcomes.push_back(std::move(outcome));
      continue;
    }
    // A null folder tells WriteRecoveredFile to fall back to target.
    const int result = WriteRecoveredFile(job, child, current->IsOpen() ? current : nullptr, target, name, &outcome);
    // A file written despite some overwritten bytes is recorded as damaged.
    if (result == RECOVER_DONE && on.overwrittenBytes > 0) {
      outcome.kind = FILE_DAMAGED;
      outcome.overwrittenBytes = on.overwrittenBytes;
      outcome.overwritten = on.overwritten;
    }
    job.outcomes.push_back(std::move(outcome));
    // The outcome of a cancelled file is recorded before the walk stops.
    if (result == RECOVER_CANCELLED) return RECOVER_CANCELLED;
    if (result == RECOVER_FAILED) LogW(LOG_INFO, L"recover file fail, :%ls", record->GetName());
  }
  return RECOVER_DONE;
}

// Files saved from the same sectors as another saved file: the bytes are
// one file's at most.
void NoteSharedFiles(const qm::ClusterClaims& claims, std::vector<FileOutcome>& outcomes, size_t first) {
  // Only this tree's outcomes, from first onward, are considered. emplace keeps the first index
  // for each node.
  std::unordered_map<const CFileNode*, size_t> saved;
  for (size_t i = first; i < outcomes.size(); ++i) {
    if (outcomes[i].kind != FILE_FAILED) saved.emplace(outcomes[i].node, i);
  }
  for (size_t i = first; i < outcomes.size(); ++i) {
    FileOutcome& o = outcomes[i];
    if (o.kind == FILE_FAILED) continue;
    for (const CFileNode* other : claims.Of(o.node).sharesWith) {
      const auto it = saved.find(other);
      if (it == saved.end()) continue;
      // The first saved sharer found is recorded, and the file becomes damaged.
      o.sharedWith = outcomes[it->second].path;
      o.kind = FILE_DAMAGED;
      break;
    }
  }
}

}  // namespace

int RecoverCheckedTree(RecoveryJob& job, CFileNode* fileSystemNode, const std::string& target) {
  TargetFolder targetFolder;
  // A target that cannot be opened, or an unchecked or missing root, yields 0.
  if (!targetFolder.Open(target)) return 0;
  IFileProperties* record = fileSystemNode ? fileSystemNode->GetRecord() : nullptr;
  if (!record || record->GetCheckState() == CHECK_NONE) return 0;
  int result = 0;
  bool ran = RunOnWorkerAndPump([&] {
    const bool windowsNames = TakesOnlyWindowsNames(target);
    TargetFolder top;
    // If the top folder cannot be created, result stays 0.
    if (!CreateUniqueFolder(targetFolder, MakeSafeFileName(record->GetName(), windowsNames), &top)) return;
    job.createdFolder = top.Path();
    const qm::ClusterClaims claims(fileSystemNode);
    const size_t first = job.outcomes.size();
    // job.status is what RecoverTickedRoots checks to stop after a cancel.
    job.status = WalkTree(job, fileSystemNode, std::move(top), targetFolder, claims, windowsNames);
    NoteSharedFiles(claims, job.outcomes, first);
    result = 1;
  });
  // If the worker did not run, 0 is returned whatever result holds.
  return ran ? result : 0;
}

int RecoverTickedRoots(RecoveryJob& job, CFileNode* root, const std::string& target,
                       std::vector<std::string>* folders) {
  // A run that was killed left its temporary files; they hold no whole file.
  RemoveLeftoverParts(target);
  int failed = 0;
  // The loop ends once any tree reports cancellation.
  for (CFileNode* child = root->GetFirstChild(); child && job.status != RECOVER_CANCELLED;
       child = child->GetNextSibling()) {
    const IFileProperties* record = child->GetRecord();
    // Only checked file system roots are recovered; other children are skipped without counting as
    // failures.
    if (!child->IsFileSystemRoot() || !record || record->GetCheckState() == CHECK_NONE) continue;
    if (RecoverCheckedTree(job, child, target)) {
      folders->push_back(job.createdFolder);
    } else {
      ++failed;
    }
  }
  // The return value counts the checked roots that produced no folder.
  return failed;
}
