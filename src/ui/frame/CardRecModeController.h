// The memory-card edition's controller (mode 6).
#pragma once

#include "ui/frame/DRRecModeController.h"

class CardRecModeController : public CDRRecModeController {
public:
  static constexpr int kCardMode = 6;
  using CDRRecModeController::CDRRecModeController;
};
