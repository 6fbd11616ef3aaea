// The memory-card edition's main window: 970 x 680 at start, never smaller
// than 610 x 480, with the home page at the bottom of its page stack.
#pragma once

#include "storage/enum/SystemPaths.h"
#include "ui/frame/DRMainFrame.h"

class CCardPartiPage;

class CCardMainFrame : public CDRMainFrame {
  Q_OBJECT

public:
  // system tells where the device list is read from (tests point it at
  // fixture trees).
  explicit CCardMainFrame(const QString& caption, QWidget* parent = nullptr, SystemPaths system = {});

  CCardPartiPage* HomePage() const;
};
