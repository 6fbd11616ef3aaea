// The windows under other desktops' settings:
//   home-dark.png       the home page under Fusion with a dark palette
//   browser-dark.png    the file browser, one photo ticked, the same palette
//   home-hidpi.png      the home page at twice the scale (QT_SCALE_FACTOR=2,
//                       drawn by a run of the driver of its own)
//   browser-wide.png    the file browser in a 1920 x 1080 window
//   save-path-typed.png the save-path dialog with a typed path, New Folder
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

#include "ScreenshotShot.h"
#include "UiTestSupport.h"
#include "fs/FileNode.h"
#include "ui/browser/DRFileBrowserPage.h"
#include "ui/browser/FileListModel.h"
#include "ui/browser/StateTreeCtrl.h"
#include "ui/frame/CardMainFrame.h"
#include "ui/saving/SaveRoad.h"
#include "ui/saving/SelPathSaveFilesDlg.h"
#include "ui/widgets/DiskListCtrl.h"

namespace {

// Depth-first search: each child is tested, then its whole subtree, before its next sibling. It
// returns the first match found that way, or null when nothing under from has that name; from
// itself is never tested.
CFileNode* FindNamed(CFileNode* from, const std::wstring& name) {
  for (CFileNode* child = from->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (name == child->GetName()) return child;
    if (CFileNode* found = FindNamed(child, name)) return found;
  }
  return nullptr;
}

// The photo folder listed, its first photo ticked and selected.
bool ShowPhotos(CDRFileBrowserPage* page) {
  // Both names are searched anywhere under the root. If either is missing, false is returned
  // before the tree, the ticks or the selection change.
  CFileNode* folder = FindNamed(page->Root(), L"100CANON");
  CFileNode* photo = FindNamed(page->Root(), L"IMG_0001.JPG");
  if (!folder || !photo) return false;
  page->PathTree()->setCurrentItem(page->PathTree()->ItemOf(folder));
  FileListModel* list = page->ListModel(0);
  page->Root()->SetCheckState(page->Root(), false, CHECK_NONE);
  list->SetCheckState(list->RowOf(photo), 0);
  page->List(0)->SelectRow(list->RowOf(photo));
  uitest::Settle();
  return true;
}

// Fusion's colours for a dark desktop, as qt6ct's "darker" gives them.
QPalette DarkPalette() {
  // Roles set without a colour group apply to every group. Roles left unset keep the default
  // QPalette colours.
  QPalette p;
  const QColor window(0x35, 0x35, 0x35), base(0x2A, 0x2A, 0x2A), text(0xE6, 0xE6, 0xE6);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, QColor(0x3C, 0x3C, 0x3C));
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, QColor(0x9A, 0x9A, 0x9A));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
  p.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x45));
  p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
  p.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
  p.setColor(QPalette::Shadow, Qt::black);
  // These three calls come after the all-group settings, so they override only the disabled
  // group's text colours.
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
  return p;
}

bool DarkShots(ShotContext& c) {
  // The current style and palette are kept so they can be restored once both dark grabs are taken;
  // shots that run later would otherwise be drawn dark.
  const QString style = QApplication::style()->name();
  const QPalette palette = QApplication::palette();
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(DarkPalette());
  uitest::Settle();
  bool ok = c.Save(QStringLiteral("home-dark"));
  CDRFileBrowserPage* page = c.ScanCard();
  // The chain short-circuits: with no page, or a missing photo, browser-dark is not saved. A
  // failure here still leaves the style and palette restored below.
  ok = page && ShowPhotos(page) && c.Save(QStringLiteral("browser-dark")) && ok;
  QApplication::setStyle(QStyleFactory::create(style));
  QApplication::setPalette(palette);
  uitest::Settle();
  return ok;
}

bool HomeHidpiShot(ShotContext& c) {
  const QString name = QStringLiteral("home-hidpi");
  // In the child run started below, the variable is already "2", so that run only grabs the home
  // page.
  if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2")) return c.Save(name);
  // The scale is fixed when the application starts.
  const QStringList arguments = QCoreApplication::arguments();
  QProcess run;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
  run.setProcessEnvironment(environment);
  run.setProcessChannelMode(QProcess::ForwardedChannels);
  // The child gets this run's first two arguments and the shot's name; value() yields an empty
  // string for an argument that is not there.
  run.start(QCoreApplication::applicationFilePath(), {arguments.value(1), arguments.value(2), name});
  // The wait lasts at most 120000 ms, two minutes. A timeout, a crash or a non-zero exit code
  // fails the shot.
  if (!run.waitForFinished(120000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) return false;
  // The image was written by the child process, so this run only records the name as saved.
  c.MarkSaved(name);
  return true;
}

bool WideShot(ShotContext& c) {
  // The frame's size is restored after the grab so later shots see it unchanged.
  const QSize before = c.Frame().size();
  c.Frame().resize(1920, 1080);
  uitest::Settle();
  CDRFileBrowserPage* page = c.ScanCard();
  const bool ok = page && ShowPhotos(page) && c.Save(QStringLiteral("browser-wide"));
  c.Frame().resize(before);
  return ok;
}

bool TypedPathShot(ShotContext& c) {
  CDRFileBrowserPage* page = c.ScanCard();
  if (!page) return false;
  page->Root()->SetCheckState(page->Root(), false, CHECK_FULL);
  QTemporaryDir target;
  // mkpath creates both Recovered and Recovered/2023. The text typed below stops at "Recovered/2",
  // a prefix of that subfolder's name.
  QDir(target.path()).mkpath(QStringLiteral("Recovered/2023"));
  CSelPathSaveFilesDlg dialog(&c.Frame(), nullptr, page->Root(), SaveSource{});
  dialog.show();
  uitest::Settle();
  // keyClicks sends the path one character at a time, as a user would type it.
  QTest::keyClicks(dialog.PathEdit(), target.path() + QStringLiteral("/Recovered/2"));
  uitest::Settle();
  return c.Save(QStringLiteral("save-path-typed"), &dialog);
}

}  // namespace

QM_SCREENSHOT(60, DarkShots, QStringLiteral("home-dark"), QStringLiteral("browser-dark"));
QM_SCREENSHOT(61, HomeHidpiShot, QStringLiteral("home-hidpi"));
QM_SCREENSHOT(62, WideShot, QStringLiteral("browser-wide"));
QM_SCREENSHOT(63, TypedPathShot, QStringLiteral("save-path-typed"));
