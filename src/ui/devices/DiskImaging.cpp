#include "ui/devices/DiskImaging.h"

#include <QMessageBox>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "app/DRConfig.h"
#include "app/TextIds.h"
#include "app/WideText.h"
#include "storage/ImagingJob.h"
#include "storage/RescueMapFile.h"
#include "ui/widgets/UiText.h"
#include "ui/devices/ImagingPanel.h"

namespace {

std::vector<std::string> Heading(const std::string& sourcePath, const std::string& imagePath) {
  char start[32];
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  std::strftime(start, sizeof start, "%Y-%m-%d %H:%M:%S", &local);
  const CDRConfig& config = GetConfig();
  return {"Mapfile. Created by " + WideToUtf8(config.ProductName()) + " " + WideToUtf8(config.VersionText()),
          "Disk image of " + sourcePath + " into " + imagePath, std::string("Start time: ") + start};
}

}  // namespace

QString ImagingCheckText(qm::ImagingCheck check, const QString& mapPath, int systemError) {
  const QString error = QString::fromLocal8Bit(std::strerror(systemError));
  switch (check) {
    case qm::ImagingCheck::OK: return {};
    case qm::ImagingCheck::SOURCE_EMPTY: return UiText(qm::text::kTheDiskHasNoSectors);
    case qm::ImagingCheck::SAME_PATHS: return UiText(qm::text::kTheImageAndItsMap3411);
    case qm::ImagingCheck::IS_SOURCE: return UiText(qm::text::kTheImageCannotBeThe);
    case qm::ImagingCheck::NO_FOLDER: return UiText(qm::text::kTheFolderForTheImage);
    case qm::ImagingCheck::ON_SOURCE_DISK: return UiText(qm::text::kTheImageWouldBeWritten);
    case qm::ImagingCheck::NOT_A_FILE: return UiText(qm::text::kTheImageOrItsMap);
    case qm::ImagingCheck::IMAGE_WITHOUT_MAP: return UiText(qm::text::kThisFileExistsAndHas).arg(mapPath);
    case qm::ImagingCheck::MAP_WITHOUT_IMAGE: return UiText(qm::text::kTheMapExistsButIts3417).arg(mapPath);
    case qm::ImagingCheck::MAP_UNREADABLE: return UiText(qm::text::kTheMapBesideThisFile).arg(mapPath);
    case qm::ImagingCheck::MAP_OTHER_SIZE: return UiText(qm::text::kTheMapBelongsToA).arg(mapPath);
    case qm::ImagingCheck::IMAGE_TOO_LARGE: return UiText(qm::text::kThisFileIsLargerThan);
    case qm::ImagingCheck::CANNOT_CREATE: return UiText(qm::text::kTheImageCannotBeCreated).arg(error);
    case qm::ImagingCheck::CANNOT_WRITE_MAP: return UiText(qm::text::kTheMapCannotBeWritten).arg(error);
  }
  return {};
}

DiskImagingEnd RunDiskImaging(CDRMainFrame* frame, QWidget* parent, IStorageDev* device, const std::string& sourcePath,
                              const QString& imagePath, qm::ImagerOptions options) {
  const std::string image = imagePath.toStdString();
  const std::string map = qm::MapPathBeside(image);
  const std::vector<std::string> heading = Heading(sourcePath, image);
  qm::ImagingJob job;
  const qm::ImagingCheck check = qm::PrepareImaging(device, sourcePath, image, map, heading, &job);
  if (check != qm::ImagingCheck::OK) {
    const int error = errno;
    QMessageBox::warning(parent, ProductName(), ImagingCheckText(check, QString::fromStdString(map), error));
    return DiskImagingEnd::REFUSED;
  }
  auto panel = std::make_unique<CImagingPanel>(frame);
  panel->Run(device, job, heading, options);
  return panel->WaitForChoice() == CImagingPanel::CHOICE_SCAN ? DiskImagingEnd::SCAN : DiskImagingEnd::CLOSED;
}
