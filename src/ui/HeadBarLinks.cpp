#include "ui/HeadBarLinks.h"

#include <QDesktopServices>
#include <QMenu>
#include <QUrl>
#include <QWidget>

#include "app/DRConfig.h"
#include "ui/UiText.h"

namespace {

constexpr int kTextMenuFirst = 2006;  // "Online help" .. "Homepage"

void OpenLink(const QString& link) { QDesktopServices::openUrl(QUrl(link)); }

}  // namespace

QString MoreMenuLink(int item) {
  const CDRConfig& config = GetConfig();
  switch (item) {
    case 1: return QString::fromStdWString(config.HelpPageUrl());
    case 2: return QString::fromStdWString(config.SupportPageUrl());
    case 3: return QString::fromStdWString(config.UpdateCheckUrl());
    case 4: return QString::fromStdWString(config.HomePageUrl());
    default: return {};
  }
}

void RunMoreMenu(QWidget* button) {
  QMenu menu(button);
  for (int item = 1; item <= 4; ++item) {
    // Triggered, not exec's answer: the answer misses actions triggered
    // other than by the pointer or the keyboard (accessibility tools).
    QObject::connect(menu.addAction(UiText(kTextMenuFirst + item - 1)), &QAction::triggered,
                     [item] { OpenLink(MoreMenuLink(item)); });
  }
  const QPoint corner = button->mapToGlobal(QPoint(button->width(), button->height()));
  menu.exec(corner - QPoint(menu.sizeHint().width(), 0));
}

void OpenReviewLink() { OpenLink(QString::fromStdWString(GetConfig().ReviewsPageUrl())); }
