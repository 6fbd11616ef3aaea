/*
 * Runs one file's write on a worker thread under the node's lock, using a fresh job that holds
 * only the callback and device. It reports 1 only if the worker ran and the writer returned
 * RECOVER_DONE.
 */
#include "scan/RecoverOneFile.h"

#include "app/Log.h"
#include "fs/WorkerPump.h"
#include "scan/NodeLock.h"
#include "scan/RecoveryJob.h"
#include "scan/WriteRecoveredFile.h"

int RecoverOneFile(IFileRecoverCallback* callback, IStorageDev* device, CFileNode* node, const std::string& path,
                   FileOutcome* outcome) {
  int result = RECOVER_FAILED;
  FileOutcome ending;
  bool ran = RunOnWorkerAndPump([&] {
    NodeLock lock(node);
    RecoveryJob job;
    job.callback = callback;
    job.device = device;
    result = WriteRecoveredFile(job, node, path, &ending);
    if (result == RECOVER_FAILED) LogA(LOG_INFO, "recover file fail, :%s", path.c_str());
  });
  if (outcome) *outcome = std::move(ending);
  return ran && result == RECOVER_DONE ? 1 : 0;
}
