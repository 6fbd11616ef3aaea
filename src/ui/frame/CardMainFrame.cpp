/*
 * Sets up the card edition's window. It sets the title, the default size or the remembered
 * geometry, the card controller in card mode, and an icon in four sizes. The card home page is
 * then pushed as the stack's first page, and HomePage reads that page back from index 0.
 */
#include "ui/frame/CardMainFrame.h"

#include <QIcon>

#include "ui/devices/CardPartiPage.h"
#include "ui/frame/CardRecModeController.h"
#include "ui/widgets/LayoutMemory.h"
#include "ui/widgets/UiArt.h"

namespace {
constexpr int kImageAppIcon = 128;
}

CCardMainFrame::CCardMainFrame(const QString& caption, QWidget* parent, SystemPaths system) : CDRMainFrame(parent) {
  setObjectName(QStringLiteral("VtxWnd"));
  setWindowTitle(caption);
  resize(970, 680);
  // A remembered geometry replaces the 970 x 680 default only when one was kept.
  if (const QByteArray kept = RecalledLayout(QStringLiteral("window")); !kept.isEmpty()) restoreGeometry(kept);

  auto controller = std::make_unique<CardRecModeController>(this);
  CardRecModeController* modes = controller.get();
  // modes stays a raw pointer to the controller, which the frame owns from here on.
  SetController(std::move(controller));
  QIcon icon;
  for (int side : {16, 32, 48, 128}) icon.addPixmap(UiImage(kImageAppIcon, QSize(side, side)));
  setWindowIcon(icon);
  modes->SetMode(CardRecModeController::kCardMode);

  auto* home = new CCardPartiPage(this, std::move(system));
  // This tiny geometry is only provisional: PushPage resizes the page to the frame.
  home->setGeometry(0, 0, 10, 10);
  home->show();
  modes->PushPage(home);
}

CCardPartiPage* CCardMainFrame::HomePage() const {
  return Controller()->PageCount() > 0 ? qobject_cast<CCardPartiPage*>(Controller()->Page(0)) : nullptr;
}
