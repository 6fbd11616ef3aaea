// The base of home pages: a page that shows the result of a scan.
#pragma once

#include "ui/frame/DRPage.h"

class CFileSystemNode;
class IStorageDev;
struct DeviceRecord;

class CDRPageHome2 : public CDRPage {
  Q_OBJECT

public:
  using CDRPage::CDRPage;
  ~CDRPageHome2() override;

  // A scan of device (and the chosen partition, null for a whole disk) has
  // built root; the page takes it over.
  virtual void ShowScanResult(CFileSystemNode* root, IStorageDev* device, const DeviceRecord* partition) = 0;
};
