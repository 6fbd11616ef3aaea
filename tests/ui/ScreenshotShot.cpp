/*
 * Holds what each shot works with: the main window, the fixture card and the output folder. It
 * records every name written so the driver can check it. Static ShotRegistrar objects append the
 * shots to a shared list before main runs.
 */
#include "ScreenshotShot.h"

#include <QWidget>
#include <cstdio>

#include "UiTestSupport.h"
#include "ui/frame/CardMainFrame.h"
#include "ui/devices/CardPartiPage.h"
#include "ui/browser/DRFileBrowserPage.h"
#include "ui/frame/DRRecModeController.h"
#include "storage/enum/DeviceRecord.h"

ShotContext::ShotContext(CCardMainFrame& frame, const DeviceRecord* card, QString outDir)
    : frame_(frame), card_(card), outDir_(std::move(outDir)) {}

CCardPartiPage* ShotContext::Home() const { return frame_.HomePage(); }

bool ShotContext::Save(const QString& name, QWidget* window) {
  const QString path = outDir_ + QLatin1Char('/') + name + QStringLiteral(".png");
  const bool ok = (window ? window : &frame_)->grab().save(path, "PNG");
  std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
  if (ok) saved_.append(name);
  return ok;
}

CDRFileBrowserPage* ShotContext::ScanCard() {
  Home()->ScanDevice(card_->device.get(), card_);
  uitest::Settle();
  return qobject_cast<CDRFileBrowserPage*>(frame_.Controller()->TopPage());
}

// The list is a function-local static, built on first use, so registrars in other files can append
// to it whatever their initialisation order.
std::vector<Shot>& Shots() {
  static std::vector<Shot> shots;
  return shots;
}

ShotRegistrar::ShotRegistrar(int order, QStringList names, ShotFunction run) {
  Shots().push_back({order, std::move(names), run});
}
