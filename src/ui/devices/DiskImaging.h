// "Create disk image..." from the home page: the checks on the chosen file
// (each refusal told in a message box), then the imaging panel until the
// user closes it or asks to scan the image.
#pragma once

#include <QString>
#include <string>

#include "storage/DiskImager.h"
#include "storage/ImagingJob.h"
#include "storage/IStorageDev.h"

class CDRMainFrame;
class QWidget;

enum class DiskImagingEnd {
  REFUSED,  // nothing was started; the user was told why
  CLOSED,   // the run ended (or was stopped) and the user closed the panel
  SCAN,     // the user chose "Scan the image now"
};

// Images device, which reads the node or file sourcePath (the disk of a
// partition), into imagePath with its map (imagePath + ".map") beside it.
DiskImagingEnd RunDiskImaging(CDRMainFrame* frame, QWidget* parent, IStorageDev* device, const std::string& sourcePath,
                              const QString& imagePath, qm::ImagerOptions options = {});

// The message of a refused image file (empty for OK).
QString ImagingCheckText(qm::ImagingCheck check, const QString& mapPath, int systemError);
