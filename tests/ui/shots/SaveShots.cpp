// save-path.png, saving.png and result.png: every file of the scanned card
// ticked and saved into a temporary folder chosen in the save-path
// dialog's tree; the card is read slowly so that the saving dialog shows
// its first estimate, and the result dialog says what was saved.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>

#include "FaultInjectingDev.h"
#include "ScreenshotShot.h"
#include "UiTestSupport.h"
#include "fs/FileNode.h"
#include "storage/enum/DeviceRecord.h"
#include "ui/frame/CardMainFrame.h"
#include "ui/browser/DRFileBrowserPage.h"
#include "ui/saving/RecoveringDlg.h"
#include "ui/saving/SaveCompleteDlg.h"
#include "ui/saving/SaveRoad.h"
#include "ui/saving/SelPathSaveFilesDlg.h"
#include "ui/saving/ShellTreeCtrl.h"

namespace {

template <class T>
T* Visible() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
  }
  return nullptr;
}

// Opens the folders of path from "/" in the tree and selects the last.
void SelectInTree(CShellTreeCtrl* tree, const QString& path) {
  QTreeWidgetItem* item = tree->ComputerItem();
  for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    item->setExpanded(true);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < item->childCount() && !next; ++i) {
      if (item->child(i)->text(0) == part) next = item->child(i);
    }
    if (!next) break;
    item = next;
  }
  tree->setCurrentItem(item);
  tree->scrollToItem(item);
}

bool SaveShots(ShotContext& c) {
  CDRFileBrowserPage* browser = c.ScanCard();
  if (!browser) return false;
  CFileSystemNode* root = browser->Root();
  root->SetCheckState(root, false, CHECK_FULL);

  QTemporaryDir target;
  const QString folder = target.path() + QStringLiteral("/Recovered");
  QDir().mkpath(folder);
  qmtest::CFaultInjectingDev slow(c.Card()->device.get());
  slow.SetReadDelay(std::chrono::milliseconds(900));

  bool pathSaved = false, savingSaved = false, resultSaved = false;
  QElapsedTimer clock;
  clock.start();
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* pick = Visible<CSelPathSaveFilesDlg>(); pick && !pathSaved) {
      SelectInTree(pick->Tree(), folder);
      uitest::Settle();
      pathSaved = c.Save(QStringLiteral("save-path"), pick);
      clock.restart();
      QMetaObject::invokeMethod(pick->OkButton(), &QPushButton::click, Qt::QueuedConnection);
    }
    if (auto* saving = Visible<CRecoveringDlg>();
        saving && !savingSaved && clock.elapsed() > 6200 && saving->Bar()->value() > 0) {
      savingSaved = c.Save(QStringLiteral("saving"), saving);
    }
    if (auto* result = Visible<CSaveCompleteDlg>(); result && !resultSaved) {
      resultSaved = c.Save(QStringLiteral("result"), result);
      QMetaObject::invokeMethod(result->OkButton(), &QPushButton::click, Qt::QueuedConnection);
    }
  });
  watch.start(50);
  StartRecoverCheckedFiles(&c.Frame(), root, &slow);
  return pathSaved && savingSaved && resultSaved;
}

}  // namespace

QM_SCREENSHOT(40, SaveShots, QStringLiteral("save-path"), QStringLiteral("saving"), QStringLiteral("result"));
