/*
 * The home page where a card, drive, partition or disk image is chosen to scan. The left column
 * holds the mode tile and its description; the right holds a prompt strip above the device list.
 * The list's rows come from machine_, which is refilled on every rebuild, and images_, which keeps
 * disk images opened by hand. A row's button or Enter calls ScanRow, which builds the file tree
 * under a progress window and passes it to ShowBrowser. ShowBrowser pushes a browser page only
 * when the tree holds files. Opening a saved scan loads its tree and facts and looks for the
 * device it was made from, asking first when that device differs.
 */
#include "ui/devices/CardPartiPage.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>

#include "app/TextIds.h"
#include "fs/FileNode.h"
#include "scan/ScanFile.h"
#include "scan/SessionText.h"
#include "ui/browser/CardFileBrowserPage.h"
#include "ui/frame/DRMainFrame.h"
#include "ui/frame/DRRecModeController.h"
#include "ui/devices/DeviceRowListModel.h"
#include "ui/widgets/DiskListCtrl.h"
#include "ui/devices/FileTypeRecvListModel.h"
#include "ui/frame/HeadBar.h"
#include "ui/frame/HeadBarBtn.h"
#include "ui/frame/HeadBarBtns.h"
#include "ui/widgets/ListColumn.h"
#include "ui/devices/ModeTile.h"
#include "ui/widgets/MsgPromptWnd.h"
#include "ui/devices/NonLocalPartitionListMode.h"
#include "ui/saving/SavingTexts.h"
#include "ui/scanning/ScanProgressSession.h"
#include "ui/widgets/UiArt.h"
#include "ui/widgets/UiShortcut.h"
#include "ui/frame/UiCommands.h"
#include "ui/widgets/UiStyle.h"
#include "ui/widgets/UiText.h"
#include "ui/frame/WizardBtnGroup.h"
#include "ui/devices/DiskImaging.h"
#include "ui/devices/SavedScanSource.h"

namespace {

constexpr int kImageToggleHover = 114;
constexpr int kImageToggle = 115;
constexpr int kImageEmptyList = 116;
constexpr int kImageTile = 118;
constexpr int kImageTilePressed = 119;
constexpr int kImageSearchNew = 158;
constexpr int kImageSearchNewHover = 182;

constexpr int kImageReserve = 60;
constexpr int kGap = 8;

// Whether anything under node is a file.
bool HoldsFiles(const CFileNode* node) {
  for (const CFileNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (!child->IsFolder() || HoldsFiles(child)) return true;
  }
  return false;
}

}  // namespace

CCardPartiPage::CCardPartiPage(CDRMainFrame* frame, SystemPaths system) : CDRPageHome2(frame), system_(std::move(system)) {
  CreateHeadBar();
  HeadBar()->SetTitle(UiText(qm::text::kQuillmark));

  tile_ = new CModeTile(UiText(qm::text::kMemoryCardRecovery), kImageTile, kImageTilePressed,
                        UiFont(QStringLiteral("Lucida Sans Unicode"), 19), this);
  tile_->setChecked(true);
  tile_->setAccessibleName(UiText(qm::text::kMemoryCardRecovery));
  description_ = new QLabel(UiText(qm::text::kRecoverPhotosVideosAndFiles), this);
  description_->setWordWrap(true);
  description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  description_->setFont(TahomaFont(12));
  QPalette grey = description_->palette();
  grey.setColor(QPalette::WindowText, uicolor::Faint(palette()));
  description_->setPalette(grey);

  prompt_ = new CMsgPromptWnd(UiText(qm::text::kPleaseScanTheCardDrive), this);
  // The prompt's relayout signal drops the page's pointer to it, so LayoutPage moves the list up
  // to where the prompt was.
  connect(prompt_, &CMsgPromptWnd::relayout, this, [this] {
    prompt_ = nullptr;
    LayoutPage(width(), height());
    if (list_) list_->setFocus();
  });
  // The first device list is built as soon as the page exists.
  RebuildList();
}

CCardPartiPage::~CCardPartiPage() {
  // The list paints from the model; it goes first.
  delete list_;
}

void CCardPartiPage::AddHeadBarButtons(CHeadBar* headBar) {
  HeadBarBtns* buttons = headBar->Buttons();
  buttons->AddButton(uicmd::kOpenDiskImage, UiNamedImage(QStringLiteral("OpenImage")),
                     UiNamedImage(QStringLiteral("OpenImageHover")), UiText(qm::text::kOpenDiskImage2019));
  buttons->AddButton(uicmd::kOpenScan, UiNamedImage(QStringLiteral("OpenScan")),
                     UiNamedImage(QStringLiteral("OpenScanHover")), UiText(qm::text::kOpenScan));
  buttons->AddButton(uicmd::kCreateDiskImage, UiNamedImage(QStringLiteral("CreateImage")),
                     UiNamedImage(QStringLiteral("CreateImageHover")), UiText(qm::text::kCreateDiskImage3400));
  buttons->AddButton(uicmd::kSearchNewDevice, kImageSearchNew, kImageSearchNewHover,
                     UiText(qm::text::kSearchForNewlyConnectedDevice));
  buttons->AddButton(uicmd::kToggleLocalDrives, kImageToggle, kImageToggleHover, UiText(qm::text::kShowHideLocalDrives))
      ->setCheckable(true);
  const struct {
    int command;
    QKeySequence keys;
  } shortcuts[] = {{uicmd::kOpenDiskImage, QKeySequence(Qt::CTRL | Qt::Key_O)},
                   {uicmd::kOpenScan, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
                   {uicmd::kSearchNewDevice, QKeySequence(Qt::Key_F5)}};
  for (const auto& s : shortcuts) {
    // Each shortcut command here is one of the buttons added just above, so Button finds it.
    buttons->Button(s.command)->SetShortcutHint(s.keys);
    AddPageShortcut(this, s.keys, [this, command = s.command] { OnCommand(command); });
  }
}

void CCardPartiPage::OnCommand(int id) {
  switch (id) {
    case uicmd::kSearchNewDevice: RebuildList(); break;
    case uicmd::kToggleLocalDrives: ToggleLocalDrives(); break;
    case uicmd::kOpenDiskImage: ChooseDiskImage(); break;
    case uicmd::kCreateDiskImage: ChooseImageTarget(); break;
    case uicmd::kOpenScan: ChooseScanFile(); break;
    // Commands this page does not handle go to the base page.
    default: CDRPageHome2::OnCommand(id); break;
  }
}

std::unique_ptr<DeviceRowListModel> CCardPartiPage::MakeModel() const {
  std::vector<const DeviceLists*> sources{&machine_, &images_};
  // The flag picks the model class; both models show rows from the machine's lists and from the
  // opened images.
  if (localDrives_) return std::make_unique<FileTypeRecvListModel>(sources);
  return std::make_unique<NonLocalPartitionListMode>(sources);
}

void CCardPartiPage::SetModel(std::unique_ptr<DeviceRowListModel> model) {
  // The list is pointed at the new model before the move assignment destroys the old one, so it
  // never refers to a freed model.
  list_->SetModel(model.get());
  model_ = std::move(model);
}

void CCardPartiPage::RebuildList() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The list is deleted before its model, since it paints from it.
  delete list_;
  list_ = nullptr;
  model_.reset();
  // Only the machine's lists are enumerated again; opened images stay in images_ and remain
  // listed.
  EnumerateDeviceLists(machine_, SysfsView(system_));
  model_ = MakeModel();

  list_ = new CDiskListCtrl(this, model_.get(), QStringLiteral("DiskTypeIcon"));
  list_->setAccessibleName(UiText(qm::text::kDrivesAndPartitions));
  list_->SetRowHeight(kRowHeight);
  list_->AddColumn(UiText(qm::text::kDrive), LIST_COLUMN_TEXT, 200);
  list_->AddColumn(UiText(qm::text::kCapacity), LIST_COLUMN_SIZE, 100);
  list_->AddColumn(UiText(qm::text::kInformation), LIST_COLUMN_TEXT, 245);
  list_->AddColumn(UiText(qm::text::kOperation), LIST_COLUMN_BUTTON, 130);
  // Names and the information use what a wide window gives; SCAN stays in
  // view as the window narrows.
  list_->SetStretchColumn(0);
  // Columns 0 and 2 take extra width, while the capacity and operation columns keep their widths.
  list_->SetStretchColumn(2);
  list_->RememberColumns(QStringLiteral("devices"));
  list_->SetImageReserve(kImageReserve);
  list_->SetEmptyPicture(UiImage(kImageEmptyList));
  list_->SetEmptyText(UiText(qm::text::kCardNotDetectedPleaseConnect));
  // The scan runs after the click or the key has been handled; Enter on a
  // row scans it as its button does.
  connect(list_, &CDiskListCtrl::rowAction, this, [this](int, int row) { ScanRow(row); }, Qt::QueuedConnection);
  connect(list_, &CDiskListCtrl::itemOpen, this, [this](int, int row) { ScanRow(row); }, Qt::QueuedConnection);
  LayoutPage(width(), height());
  list_->show();
  // This also gives the new list the focus.
  SetTabOrder();
  QApplication::restoreOverrideCursor();
}

void CCardPartiPage::OnPageReactivated() {
  if (list_) list_->setFocus();
}

void CCardPartiPage::showEvent(QShowEvent* event) {
  CDRPageHome2::showEvent(event);
  if (list_) list_->setFocus();
}

void CCardPartiPage::SetTabOrder() {
  // The head bar, the tip's close button, then the list, which takes the
  // focus first.
  QWidget* previous = nullptr;
  auto chain = [&previous](QWidget* next) {
    if (!next) return;
    // Each widget is linked after the one before it; a null entry, such as a closed prompt's
    // button, is skipped.
    if (previous) setTabOrder(previous, next);
    previous = next;
  };
  for (HeadBarBtn* b : HeadBar()->Buttons()->Buttons()) chain(b);
  if (prompt_) chain(prompt_->CloseButton());
  chain(list_);
  // Called only after RebuildList has created list_.
  list_->setFocus();
}

void CCardPartiPage::ToggleLocalDrives() {
  localDrives_ = !localDrives_;
  if (HeadBarBtn* toggle = HeadBar()->Buttons()->Button(uicmd::kToggleLocalDrives)) toggle->setChecked(localDrives_);
  // Only the model is rebuilt; the device lists are not enumerated again.
  SetModel(MakeModel());
}

void CCardPartiPage::ChooseDiskImage() {
  const QString path = QFileDialog::getOpenFileName(this, UiText(qm::text::kOpenDiskImage2020), QString(),
                                                    UiText(qm::text::kDiskImagesImgDdRaw));
  if (!path.isEmpty()) OpenDiskImage(path);
}

bool CCardPartiPage::OpenDiskImage(const QString& path) {
  const std::string file = path.toStdString();
  const CDiskDev* disk = nullptr;
  for (const auto& d : images_.disks) {
    // The same file opened twice reuses its existing entry rather than listing it again.
    if (d->GetPath() == file) disk = d.get();
  }
  if (!disk) {
    if (!AddDiskImage(images_, file)) {
      // A file AddDiskImage cannot take gives a warning and a false return, and the list is left
      // unchanged.
      QMessageBox::warning(this, ProductName(), UiText(qm::text::kThisFileCannotBeRead));
      return false;
    }
    // The image just added is the last in images_.disks.
    disk = images_.disks.back().get();
    SetModel(MakeModel());
  }
  for (int row = 0; row < model_->GetCount(); ++row) {
    const DeviceRow& r = model_->Row(row);
    // Selects the first row that is the image itself or a partition whose first extent lies on it.
    // The result is true once the image is listed, whether or not a row matched.
    if (r.disk == disk || (r.record && !r.record->extents.empty() && r.record->extents[0].disk == disk)) {
      list_->SelectRow(row);
      list_->setFocus();
      break;
    }
  }
  return true;
}

void CCardPartiPage::ChooseImageTarget() {
  const int row = list_ ? list_->SelectedRow() : -1;
  // With no valid selection, the user is told to pick a card or drive first.
  if (!model_ || row < 0 || row >= model_->GetCount()) {
    QMessageBox::information(this, ProductName(), UiText(qm::text::kSelectTheCardOrDrive));
    return;
  }
  const DeviceRow& r = model_->Row(row);
  // A disk row images the whole disk; a partition row images the partition's own device.
  IStorageDev* device = r.kind == DEVICE_ROW_DISK ? r.disk : r.record->device.get();
  const CDiskDev* disk = r.kind == DEVICE_ROW_DISK ? r.disk : nullptr;
  // A partition's source path is its first extent's disk path. It stays empty when the partition
  // has no extents.
  if (!disk && !r.record->extents.empty()) disk = r.record->extents[0].disk;
  if (!device) return;
  // An existing image with its map is taken up again: the dialog does not
  // ask to replace it, the checks decide.
  const QString path = QFileDialog::getSaveFileName(
      this, UiText(qm::text::kCreateDiskImage3402), QDir::home().filePath(QStringLiteral("card.img")),
      UiText(qm::text::kDiskImagesImgAllFiles), nullptr, QFileDialog::DontConfirmOverwrite);
  if (!path.isEmpty()) CreateDiskImage(device, disk ? disk->GetPath() : std::string(), path);
}

bool CCardPartiPage::CreateDiskImage(IStorageDev* device, const std::string& sourcePath, const QString& imagePath,
                                     qm::ImagerOptions options) {
  const DiskImagingEnd end = RunDiskImaging(Frame(), this, device, sourcePath, imagePath, options);
  // REFUSED gives false, and every other end gives true. On SCAN, OpenDiskImage selects the new
  // image's row, and that row is then scanned.
  if (end == DiskImagingEnd::REFUSED) return false;
  if (end == DiskImagingEnd::SCAN && OpenDiskImage(imagePath)) ScanRow(list_->SelectedRow());
  return true;
}

void CCardPartiPage::ScanRow(int row) {
  // Row signals are queued, so the model may have been rebuilt in between; an index now out of
  // range is ignored.
  if (!model_ || row < 0 || row >= model_->GetCount()) return;
  list_->SelectRow(row);
  const DeviceRow& r = model_->Row(row);
  if (r.kind == DEVICE_ROW_DISK) {
    // A whole-disk scan has no chosen partition.
    ScanDevice(r.disk, nullptr);
  } else if (r.record->device) {
    ScanDevice(r.record->device.get(), r.record);
  }
}

void CCardPartiPage::ScanDevice(IStorageDev* device, const DeviceRecord* chosen) {
  PartitionEntry entry;
  std::vector<PartitionEntry> diskEntries;
  if (chosen) {
    entry.fileSystemType = chosen->fileSystemType;
    // A chosen partition becomes a single entry: its first extent's start sector, and the sector
    // count of its own device.
    entry.startSector = chosen->extents.empty() ? 0 : chosen->extents[0].startSector;
    entry.sectorCount = chosen->device ? chosen->device->GetSectorCount() : 0;
  } else {
    for (const DeviceLists* lists : {&machine_, &images_}) {
      for (const DeviceRecord& r : lists->devices) {
        // For a whole disk, every known partition lying in exactly one extent on this disk, from
        // both lists, is passed to the scan. Partitions spread over several extents are left out.
        if (r.extents.size() != 1 || r.extents[0].disk != device) continue;
        diskEntries.push_back({r.fileSystemType, r.extents[0].startSector, r.extents[0].length});
      }
    }
  }
  CFileSystemNode* root = nullptr;
  ScanReport report;
  {
    // The session is scoped so that the progress window closes before any message box appears.
    CScanProgressSession session(Frame());
    root = BuildRootFileNode(device, chosen ? &entry : nullptr, diskEntries, session.Progress(), &report);
  }
  if (report.outOfMemory) {
    QMessageBox::warning(this, ProductName(), UiText(qm::text::kTheScanHasEncounteredA));
    return;
  }
  // A cancelled run shows nothing.
  if (!root) return;
  if (!report.unreadable.Empty()) {
    // The scan read around them; what lies on them comes back as zeros.
    const SectorRanges::Range& first = report.unreadable.Ranges().front();
    // The message gets the number of unreadable sectors, the number of ranges and the first sector
    // of the first range.
    QMessageBox::warning(this, ProductName(),
                         FillText(qm::text::kSectorsOfThisDeviceCould,
                                  {QString::number(report.unreadable.SectorCount()),
                                   QString::number(report.unreadable.Ranges().size()), QString::number(first.first)}));
  }
  // What a saved scan needs of the device is read now, while it is surely
  // the one scanned.
  qm::ScanFacts facts;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    facts.source = qm::ScannedSourceIdentity(device, chosen, AllLists());
    QApplication::restoreOverrideCursor();
  }
  facts.partitions = report.partitions;
  facts.unreadable = report.unreadable;
  // The facts go to the browser only when a page was actually shown.
  if (CDRFileBrowserPage* browser = ShowBrowser(root, device, chosen)) browser->SetScanFacts(std::move(facts));
}

void CCardPartiPage::ShowScanResult(CFileSystemNode* root, IStorageDev* device, const DeviceRecord* partition) {
  ShowBrowser(root, device, partition);
}

CDRFileBrowserPage* CCardPartiPage::ShowBrowser(CFileSystemNode* root, IStorageDev* device,
                                                const DeviceRecord* partition) {
  // A root with no children, or with only folders below it, is deleted here, and the user is told
  // that no files were found. Otherwise the browser page takes the root.
  if (root->GetFirstChild() && HoldsFiles(root)) {
    auto* browser = new CCardFileBrowserPage(Frame(), new CCardWizardBtns, root, device, partition);
    browser->setGeometry(10, 10, 190, 190);
    browser->show();
    Frame()->Controller()->PushPage(browser);
    return browser;
  }
  delete root;
  QMessageBox::information(this, ProductName(), UiText(qm::text::kNoFilesFound));
  return nullptr;
}

void CCardPartiPage::ChooseScanFile() {
  const QString path =
      QFileDialog::getOpenFileName(this, UiText(qm::text::kOpenScan).remove(QStringLiteral("...")), QString(),
                                   UiText(qm::text::kQuillmarkScansQms));
  if (!path.isEmpty()) OpenScanFile(path);
}

bool CCardPartiPage::OpenScanFile(const QString& path) {
  qm::ScanFacts facts;
  std::unique_ptr<CFileSystemNode> root;
  std::wstring error;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool loaded = qm::LoadScanFile(path.toStdString(), &facts, &root, &error);
  QApplication::restoreOverrideCursor();
  if (!loaded) {
    // The loader's own error text is shown as it is.
    QMessageBox::warning(this, ProductName(), QString::fromStdWString(error));
    return false;
  }
  IStorageDev* device = nullptr;
  const DeviceRecord* chosen = nullptr;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool found = qm::FindSavedSource(facts.source, AllLists(), &device, &chosen);
  // A source the lists do not show (an image, a node opened by path) is
  // added as the disk images opened by hand are.
  auto listed = [&](const std::string& node) {
    for (const DeviceLists* l : AllLists()) {
      for (const auto& disk : l->disks) {
        if (disk->GetPath() == node) return true;
      }
    }
    return false;
  };
  // A device is added and searched for again only if the saved source was not found, its path is
  // known, no list shows that path and AddDiskImage accepts it.
  if (!found && !facts.source.path.empty() && !listed(facts.source.path) &&
      AddDiskImage(images_, facts.source.path)) {
    SetModel(MakeModel());
    found = qm::FindSavedSource(facts.source, AllLists(), &device, &chosen);
  }
  std::vector<std::wstring> differences;
  if (found) differences = qm::SavedSourceDifferences(facts.source, device, chosen, AllLists());
  QApplication::restoreOverrideCursor();
  if (found && !differences.empty()) {
    QString list;
    for (const std::wstring& d : differences) list += QStringLiteral("- ") + QString::fromStdWString(d) + '\n';
    const QString question =
        QString::fromStdWString(qm::SessionText(qm::text::kTheDeviceFoundForThis, {list.trimmed().toStdWString()}));
    // No is the default, and any answer but Yes opens the scan without a device.
    QMessageBox box(QMessageBox::Warning, ProductName(), question, QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes) found = false;
  }
  if (!found) {
    // Both are cleared together, so the browser gets neither a device nor a partition.
    device = nullptr;
    chosen = nullptr;
  }
  // Ownership of the tree passes to ShowBrowser, which deletes it when it holds no files. The
  // result is still true in that case.
  if (CDRFileBrowserPage* browser = ShowBrowser(root.release(), device, chosen)) browser->SetScanFacts(std::move(facts));
  return true;
}

void CCardPartiPage::LayoutPage(int width, int height) {
  const int top = CHeadBar::kHeight;
  tile_->setGeometry(12, top + 14, kLeftColumnWidth - 24, 168);
  description_->setGeometry(18, tile_->geometry().bottom() + 12, kLeftColumnWidth - 36, 120);
  // The list starts 8 pixels below the head bar, or 6 pixels below the prompt while it is shown.
  int listTop = top + kGap;
  const int listWidth = width - kListLeft - 7;
  if (prompt_) {
    prompt_->setGeometry(kListLeft, listTop, listWidth, CMsgPromptWnd::kHeight);
    listTop = prompt_->geometry().bottom() + 1 + 6;
  }
  // The list keeps a 7-pixel margin at the right and at the bottom.
  if (list_) list_->setGeometry(kListLeft, listTop, listWidth, height - listTop - 7);
}

void CCardPartiPage::paintEvent(QPaintEvent* event) {
  CDRPageHome2::paintEvent(event);
  QPainter painter(this);
  // The left column below the head bar is filled with the window colour over what the base page
  // painted.
  painter.fillRect(QRect(0, CHeadBar::kHeight, kLeftColumnWidth, height() - CHeadBar::kHeight),
                   palette().color(QPalette::Window));
}
