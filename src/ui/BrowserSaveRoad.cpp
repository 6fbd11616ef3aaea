#include "ui/BrowserSaveRoad.h"

#if __has_include("ui/SaveRoad.h")
#include "ui/SaveRoad.h"

void SaveCheckedFiles(CDRMainFrame* frame, CFileSystemNode* root, IStorageDev* device) {
  StartRecoverCheckedFiles(frame, root, device);
}

void SaveOneFile(CDRMainFrame* frame, CFileNode* node, IStorageDev* device) { RecoverSingleFile(frame, node, device); }

#else
// The saving dialogs are not part of this build yet.
void SaveCheckedFiles(CDRMainFrame*, CFileSystemNode*, IStorageDev*) {}
void SaveOneFile(CDRMainFrame*, CFileNode*, IStorageDev*) {}
#endif
