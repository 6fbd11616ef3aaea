/*
 * Resolves the head bar's four "More" addresses and the review address from the configuration and
 * opens them with the desktop handler. MoreMenuLink reads the configured address for an item. When
 * IsPlaceholderLink flags it, the item gets HelpPageLink with that item's section instead, and the
 * placeholder is kept only when no help page is found. RunMoreMenu builds the menu and resolves
 * each link only when its action fires.
 */
#include "ui/HeadBarLinks.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>
#include <QWidget>

#include "app/DRConfig.h"
#include "ui/UiText.h"

namespace {

// Item n (1..4) shows text kTextMenuFirst + n - 1.
constexpr int kTextMenuFirst = 2006;  // "Online help" .. "Homepage"

// Sections of the help page that stand for the menu's addresses.
constexpr const char* kHelpSections[] = {"", "reporting-a-problem", "updates", ""};

// The result of openUrl is dropped.
void OpenLink(const QString& link) { QDesktopServices::openUrl(QUrl(link)); }

}  // namespace

bool IsPlaceholderLink(const QString& link) {
  const QString host = QUrl(link).host().toLower();
  return host == QLatin1String("example") || host.endsWith(QLatin1String(".example"));
}

QString HelpPageLink(const QString& fragment) {
  const QDir programs(QCoreApplication::applicationDirPath());
  // The installed place is tried first and the build tree second; the first that is a regular file
  // wins.
  for (const char* place : {"../share/doc/quillmark/quillmark.html", "../../doc/quillmark.html"}) {
    const QFileInfo page(programs.filePath(QLatin1String(place)));
    if (!page.isFile()) continue;
    QUrl url = QUrl::fromLocalFile(page.canonicalFilePath());
    if (!fragment.isEmpty()) url.setFragment(fragment);
    return url.toString();
  }
  return {};
}

QString MoreMenuLink(int item) {
  const CDRConfig& config = GetConfig();
  QString link;
  switch (item) {
    case 1: link = QString::fromStdWString(config.HelpPageUrl()); break;
    case 2: link = QString::fromStdWString(config.SupportPageUrl()); break;
    case 3: link = QString::fromStdWString(config.UpdateCheckUrl()); break;
    case 4: link = QString::fromStdWString(config.HomePageUrl()); break;
    // Any other item returns empty here, which also keeps kHelpSections[item - 1] within its four
    // entries.
    default: return {};
  }
  if (!IsPlaceholderLink(link)) return link;
  // Item 2 opens the page at "#reporting-a-problem"; items 1 and 4 have empty sections and open
  // the top of the page.
  const QString help = HelpPageLink(QLatin1String(kHelpSections[item - 1]));
  return help.isEmpty() ? link : help;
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
  // Shifting left by the menu's width lines up its right edge with the button's right edge.
  menu.exec(corner - QPoint(menu.sizeHint().width(), 0));
}

bool ReviewLinkAvailable() { return !IsPlaceholderLink(QString::fromStdWString(GetConfig().ReviewsPageUrl())); }

void OpenReviewLink() { OpenLink(QString::fromStdWString(GetConfig().ReviewsPageUrl())); }
