// home.png: the home page with the machine's cards listed, the card's row
// selected.
#include "ScreenshotShot.h"

namespace {

bool HomeShot(ShotContext& c) { return c.Save(QStringLiteral("home")); }

}  // namespace

QM_SCREENSHOT(10, HomeShot, QStringLiteral("home"));
