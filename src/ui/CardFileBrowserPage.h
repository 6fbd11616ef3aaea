// The memory-card edition's file browser page. Until the browser itself is
// built it shows what the scan found: how many files, how many bytes, in
// which file systems.
#pragma once

#include "ui/DRFileBrowserPage.h"

class QLabel;

class CCardFileBrowserPage : public CDRFileBrowserPage {
  Q_OBJECT

public:
  CCardFileBrowserPage(CDRMainFrame* frame, CWizardBtnGroup* buttons, CFileSystemNode* root, IStorageDev* device,
                       const DeviceRecord* partition);

  QString SummaryText() const;

protected:
  void LayoutPage(int width, int height) override;

private:
  QLabel* summary_;
};
