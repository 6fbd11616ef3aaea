/*
 * Checks a chosen image file and, when the checks pass, runs the imaging panel. RunDiskImaging
 * builds the map's heading and lets PrepareImaging fill an ImagingJob. A refusal becomes a message
 * through ImagingCheckText; otherwise the panel runs the job and then waits for the user's choice,
 * which becomes the DiskImagingEnd returned.
 */
#include "ui/devices/DiskImaging.h"

#include <QMessageBox>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "app/DRConfig.h"
#include "app/WideText.h"
#include "storage/ImagingJob.h"
#include "storage/RescueMapFile.h"
#include "ui/UiText.h"
#include "ui/devices/ImagingPanel.h"

namespace {

constexpr int kTextNoSectors = 3410;
constexpr int kTextSamePaths = 3411;
constexpr int kTextIsSource = 3412;
constexpr int kTextNoFolder = 3413;
constexpr int kTextOnSource = 3414;
constexpr int kTextNotAFile = 3415;
constexpr int kTextImageWithoutMap = 3416;
constexpr int kTextMapWithoutImage = 3417;
constexpr int kTextMapUnreadable = 3418;
constexpr int kTextMapOtherSize = 3419;
constexpr int kTextTooLarge = 3420;
constexpr int kTextCannotCreate = 3421;
constexpr int kTextCannotWriteMap = 3422;

// Builds the map's three heading lines: the product name and version from the configuration, the
// source and image paths, and the local start time as year-month-day hours:minutes:seconds, which
// fits the 32-byte buffer.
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
  // The system error is turned into text up front for every check, though only the two write
  // failures use it.
  const QString error = QString::fromLocal8Bit(std::strerror(systemError));
  switch (check) {
    case qm::ImagingCheck::OK: return {};
    case qm::ImagingCheck::SOURCE_EMPTY: return UiText(kTextNoSectors);
    case qm::ImagingCheck::SAME_PATHS: return UiText(kTextSamePaths);
    case qm::ImagingCheck::IS_SOURCE: return UiText(kTextIsSource);
    case qm::ImagingCheck::NO_FOLDER: return UiText(kTextNoFolder);
    case qm::ImagingCheck::ON_SOURCE_DISK: return UiText(kTextOnSource);
    case qm::ImagingCheck::NOT_A_FILE: return UiText(kTextNotAFile);
    // The map cases name the map file through the text's placeholder.
    case qm::ImagingCheck::IMAGE_WITHOUT_MAP: return UiText(kTextImageWithoutMap).arg(mapPath);
    case qm::ImagingCheck::MAP_WITHOUT_IMAGE: return UiText(kTextMapWithoutImage).arg(mapPath);
    case qm::ImagingCheck::MAP_UNREADABLE: return UiText(kTextMapUnreadable).arg(mapPath);
    case qm::ImagingCheck::MAP_OTHER_SIZE: return UiText(kTextMapOtherSize).arg(mapPath);
    case qm::ImagingCheck::IMAGE_TOO_LARGE: return UiText(kTextTooLarge);
    case qm::ImagingCheck::CANNOT_CREATE: return UiText(kTextCannotCreate).arg(error);
    case qm::ImagingCheck::CANNOT_WRITE_MAP: return UiText(kTextCannotWriteMap).arg(error);
  }
  // Reached only by a value outside the listed cases, which gets an empty message as OK does.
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
    // errno is read at once, before building the message or showing the box can overwrite it.
    const int error = errno;
    QMessageBox::warning(parent, ProductName(), ImagingCheckText(check, QString::fromStdString(map), error));
    return DiskImagingEnd::REFUSED;
  }
  // The panel lives only for this call: Run returns once the imager ends, WaitForChoice returns
  // once Scan or Close is clicked, and the panel is destroyed on return.
  auto panel = std::make_unique<CImagingPanel>(frame);
  panel->Run(device, job, heading, options);
  return panel->WaitForChoice() == CImagingPanel::CHOICE_SCAN ? DiskImagingEnd::SCAN : DiskImagingEnd::CLOSED;
}
