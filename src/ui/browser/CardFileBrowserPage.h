// The memory-card edition's file browser page: the browser under the
// product's title.
#pragma once

#include "ui/browser/DRFileBrowserPage.h"

class CCardFileBrowserPage : public CDRFileBrowserPage {
  Q_OBJECT

public:
  CCardFileBrowserPage(CDRMainFrame* frame, CWizardBtnGroup* buttons, CFileSystemNode* root, IStorageDev* device,
                       const DeviceRecord* partition);
};
