#include "scan/RecoverCheckedTree.h"

#include <vector>

#include "app/Log.h"
#include "fs/FileNode.h"
#include "fs/WorkerPump.h"
#include "raw/RAWFileProperties.h"
#include "scan/DateFolders.h"
#include "scan/LeftoverParts.h"
#include "scan/RecoveryJob.h"
#include "scan/SafeFileName.h"
#include "scan/TargetFolder.h"
#include "scan/UniqueNames.h"
#include "scan/WriteRecoveredFile.h"

namespace {

// Depth first in sibling order, with an explicit stack: a crafted disk can
// nest folders deeper than a recursive walk could go. A folder that could
// not be created is absent (not open); its files go to the target folder.
int WalkTree(RecoveryJob& job, CFileNode* top, TargetFolder topFolder, const TargetFolder& target) {
  struct Frame {
    CFileNode* next;
    TargetFolder folder;
  };
  std::vector<Frame> stack;
  stack.push_back({top->GetFirstChild(), std::move(topFolder)});
  DateFolders dateFolders;
  while (!stack.empty()) {
    CFileNode* child = stack.back().next;
    if (!child) {
      stack.pop_back();
      continue;
    }
    stack.back().next = child->GetNextSibling();
    IFileProperties* record = child->GetRecord();
    if (!record || record->GetCheckState() == CHECK_NONE) continue;
    const std::string name = MakeSafeFileName(record->GetName());
    if (record->IsDirectory()) {
      TargetFolder sub;
      if (stack.back().folder.IsOpen()) CreateUniqueFolder(stack.back().folder, name, &sub);
      stack.push_back({child->GetFirstChild(), std::move(sub)});
      continue;
    }
    const TargetFolder* current = &stack.back().folder;
    const auto* carved = dynamic_cast<const CRAWFileProperties*>(record);
    if (job.sortCarvedByDate && carved && carved->GetCaptureTime()) {
      if (const TargetFolder* day = dateFolders.ForTime(stack.front().folder, carved->GetCaptureTime())) current = day;
    }
    FileOutcome outcome;
    const int result = WriteRecoveredFile(job, child, current->IsOpen() ? current : nullptr, target, name, &outcome);
    job.outcomes.push_back(std::move(outcome));
    if (result == RECOVER_CANCELLED) return RECOVER_CANCELLED;
    if (result == RECOVER_FAILED) LogW(LOG_INFO, L"recover file fail, :%ls", record->GetName());
  }
  return RECOVER_DONE;
}

}  // namespace

int RecoverCheckedTree(RecoveryJob& job, CFileNode* fileSystemNode, const std::string& target) {
  TargetFolder targetFolder;
  if (!targetFolder.Open(target)) return 0;
  IFileProperties* record = fileSystemNode ? fileSystemNode->GetRecord() : nullptr;
  if (!record || record->GetCheckState() == CHECK_NONE) return 0;
  int result = 0;
  bool ran = RunOnWorkerAndPump([&] {
    TargetFolder top;
    if (!CreateUniqueFolder(targetFolder, MakeSafeFileName(record->GetName()), &top)) return;
    job.createdFolder = top.Path();
    job.status = WalkTree(job, fileSystemNode, std::move(top), targetFolder);
    result = 1;
  });
  return ran ? result : 0;
}

int RecoverTickedRoots(RecoveryJob& job, CFileNode* root, const std::string& target,
                       std::vector<std::string>* folders) {
  // A run that was killed left its temporary files; they hold no whole file.
  RemoveLeftoverParts(target);
  int failed = 0;
  for (CFileNode* child = root->GetFirstChild(); child && job.status != RECOVER_CANCELLED;
       child = child->GetNextSibling()) {
    const IFileProperties* record = child->GetRecord();
    if (!child->IsFileSystemRoot() || !record || record->GetCheckState() == CHECK_NONE) continue;
    if (RecoverCheckedTree(job, child, target)) {
      folders->push_back(job.createdFolder);
    } else {
      ++failed;
    }
  }
  return failed;
}
