// The base of the file browser pages: the tree of found files of one scan,
// with the scanned device and partition. The page owns the tree. Leaving a
// page that shows files asks first, since the scan would have to be done
// again.
#pragma once

#include "ui/BasePage.h"

class CFileSystemNode;
class IStorageDev;
struct DeviceRecord;

class CDRFileBrowserPage : public CBasePage {
  Q_OBJECT

public:
  CDRFileBrowserPage(CDRMainFrame* frame, CWizardBtnGroup* buttons, CFileSystemNode* root, IStorageDev* device,
                     const DeviceRecord* partition);
  ~CDRFileBrowserPage() override;

  bool ConfirmLeave() override;

  CFileSystemNode* Root() const { return root_; }
  IStorageDev* Device() const { return device_; }
  const DeviceRecord* Partition() const { return partition_; }

protected:
  // Whether the page's file list shows at least one item.
  virtual bool ListHoldsItems() const;

private:
  CFileSystemNode* root_;
  IStorageDev* device_;
  const DeviceRecord* partition_;
};
