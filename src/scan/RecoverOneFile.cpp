#include "scan/RecoverOneFile.h"

#include "app/Log.h"
#include "fs/WorkerPump.h"
#include "scan/NodeLock.h"
#include "scan/RecoveryJob.h"
#include "scan/WriteRecoveredFile.h"

int RecoverOneFile(IFileRecoverCallback* callback, IStorageDev* device, CFileNode* node, const std::string& path) {
  int result = RECOVER_FAILED;
  bool ran = RunOnWorkerAndPump([&] {
    NodeLock lock(node);
    RecoveryJob job;
    job.callback = callback;
    job.device = device;
    result = WriteRecoveredFile(job, node, path);
    if (result == RECOVER_FAILED) LogA(LOG_INFO, "recover file fail, :%s", path.c_str());
  });
  return ran && result == RECOVER_DONE ? 1 : 0;
}
