// The home page of the memory-card edition: the mode tile and its
// description on the left, a prompt strip and the list of removable disks
// with their partitions (all disks with the local-drives toggle on), each
// row with a SCAN button that scans it and opens the file browser on what
// was found. Enter or Space on a row scans it too; Ctrl+O opens a disk
// image, Ctrl+Shift+O a saved scan, F5 looks for devices anew.
#pragma once

#include <QPointer>
#include <memory>

#include "scan/ScanFacts.h"
#include "storage/DiskImager.h"
#include "storage/enum/SystemPaths.h"
#include "ui/devices/DRPageHome2.h"
#include "ui/devices/DeviceLists.h"
#include "ui/widgets/MsgPromptWnd.h"

class CDiskListCtrl;
class CDRFileBrowserPage;
class CModeTile;
class DeviceRowListModel;
class QLabel;

class CCardPartiPage : public CDRPageHome2 {
  Q_OBJECT

public:
  static constexpr int kLeftColumnWidth = 240;
  static constexpr int kListLeft = 247;
  static constexpr int kRowHeight = 73;

  CCardPartiPage(CDRMainFrame* frame, SystemPaths system);
  ~CCardPartiPage() override;

  void ShowScanResult(CFileSystemNode* root, IStorageDev* device, const DeviceRecord* partition) override;
  void OnCommand(int id) override;
  // Back from the browser: the list has the focus again.
  void OnPageReactivated() override;

  // Enumerates the devices anew and makes a new list.
  void RebuildList();
  // Shows or hides the local drives, from the lists already held.
  void ToggleLocalDrives();
  bool LocalDrivesShown() const { return localDrives_; }
  // Adds an image file as a disk with its partitions for this run and
  // selects its first row; says so and returns false when it cannot be read.
  bool OpenDiskImage(const QString& path);
  // Images device (reading the node or file sourcePath) into imagePath
  // under the imaging panel; when the user asks to scan the image, opens it
  // as OpenDiskImage does and scans it. False when the image was refused.
  bool CreateDiskImage(IStorageDev* device, const std::string& sourcePath, const QString& imagePath,
                       qm::ImagerOptions options = {});
  // The SCAN button of a row.
  void ScanRow(int row);
  // Scans device (the chosen partition's, or a whole disk's with null) and
  // shows what was found.
  void ScanDevice(IStorageDev* device, const DeviceRecord* chosen);
  // Opens a saved scan and shows it, with its device when that is here
  // (asking first when it changed since), else to browse only. Says why
  // and returns false when the file cannot be used.
  bool OpenScanFile(const QString& path);

  CDiskListCtrl* List() const { return list_; }
  DeviceRowListModel* Model() const { return model_.get(); }
  CMsgPromptWnd* Prompt() const { return prompt_.data(); }
  const DeviceLists& Devices() const { return machine_; }

protected:
  void AddHeadBarButtons(CHeadBar* headBar) override;
  void LayoutPage(int width, int height) override;
  void paintEvent(QPaintEvent*) override;
  // The list takes the focus whenever the page shows.
  void showEvent(QShowEvent* event) override;

private:
  // The browser on root; null (root deleted, "No files found" said) when
  // the tree holds no file.
  CDRFileBrowserPage* ShowBrowser(CFileSystemNode* root, IStorageDev* device, const DeviceRecord* partition);
  std::vector<const DeviceLists*> AllLists() const { return {&machine_, &images_}; }
  void ChooseScanFile();
  std::unique_ptr<DeviceRowListModel> MakeModel() const;
  void SetModel(std::unique_ptr<DeviceRowListModel> model);
  void ChooseDiskImage();
  // "Create disk image...": the selected row is imaged into a file the user
  // names.
  void ChooseImageTarget();
  void SetTabOrder();

  SystemPaths system_;
  DeviceLists machine_;
  DeviceLists images_;
  std::unique_ptr<DeviceRowListModel> model_;
  CDiskListCtrl* list_ = nullptr;
  QPointer<CMsgPromptWnd> prompt_;
  CModeTile* tile_;
  QLabel* description_;
  bool localDrives_ = false;
};
