// browser-damaged.png, result-damaged.png and result-damaged-list.png: the
// card scanned while two of its photos lie partly on sectors that fail to
// read; the browser marks them "damaged" (the tooltip says how much), and
// saving the photo folder gives a result dialog that counts the files saved
// whole and the two with unreadable parts, whose list says what was lost.
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <string>

#include "FaultInjectingDev.h"
#include "ScreenshotShot.h"
#include "UiTestSupport.h"
#include "fs/FileNode.h"
#include "storage/enum/DeviceRecord.h"
#include "ui/CardMainFrame.h"
#include "ui/CardPartiPage.h"
#include "ui/DRFileBrowserPage.h"
#include "ui/DRRecModeController.h"
#include "ui/DiskListCtrl.h"
#include "ui/FileListModel.h"
#include "ui/StateTreeCtrl.h"
#include "ui/SaveCompleteDlg.h"
#include "ui/SaveRoad.h"
#include "ui/SelPathSaveFilesDlg.h"
#include "ui/saving/OutcomeListDlg.h"

namespace {

template <class T>
T* Shown() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
  }
  return nullptr;
}

CFileNode* Child(CFileNode* parent, const std::wstring& name) {
  for (CFileNode* c = parent ? parent->GetFirstChild() : nullptr; c; c = c->GetNextSibling()) {
    if (name == c->GetName()) return c;
  }
  return nullptr;
}

// Makes 8 sectors a little way into the file's first extent unreadable.
bool Spoil(qmtest::CFaultInjectingDev& device, const CFileNode* file) {
  uint64_t base = 0;
  int perUnit = 0;
  const IDataRunList* runs = file && file->GetRecord() ? file->GetRecord()->GetDataRunList() : nullptr;
  if (!runs || runs->Runs().empty() || !file->GetLocation(&base, &perUnit) || perUnit <= 0) return false;
  device.FailSectors(base + runs->Runs().front().start * static_cast<uint64_t>(perUnit) + 16, 8);
  return true;
}

CFileNode* Photos(CDRFileBrowserPage* browser) {
  return browser ? Child(Child(browser->Root()->GetFirstChild(), L"DCIM"), L"100CANON") : nullptr;
}

bool DamagedSaveShot(ShotContext& c) {
  // Where the photos lie, from a clean scan; then the scan again over a
  // card that fails there.
  CFileNode* clean = Photos(c.ScanCard());
  qmtest::CFaultInjectingDev card(c.Card()->device.get());
  if (!clean || !Spoil(card, Child(clean, L"IMG_0001.JPG")) || !Spoil(card, Child(clean, L"IMG_0003.JPG"))) {
    return false;
  }
  c.Frame().Controller()->ReturnHome();
  {
    uitest::MessageBoxAnswerer unreadable;
    c.Home()->ScanDevice(&card, c.Card());
  }
  uitest::Settle();
  auto* browser = qobject_cast<CDRFileBrowserPage*>(c.Frame().Controller()->TopPage());
  CFileNode* photos = Photos(browser);
  if (!photos) return false;
  browser->PathTree()->setCurrentItem(browser->PathTree()->ItemOf(photos));
  browser->List(0)->SelectRow(browser->ListModel(0)->RowOf(Child(photos, L"IMG_0003.JPG")));
  uitest::Settle();
  bool ok = c.Save(QStringLiteral("browser-damaged"));

  CFileSystemNode* root = browser->Root();
  root->SetCheckState(photos, false, CHECK_FULL);

  QTemporaryDir target;
  bool resultSaved = false, listSaved = false, asked = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* pick = Shown<CSelPathSaveFilesDlg>(); pick && !asked) {
      asked = true;
      pick->SelectPath(target.path());
      QMetaObject::invokeMethod(pick->OkButton(), &QPushButton::click, Qt::QueuedConnection);
    }
    if (auto* list = Shown<COutcomeListDlg>(); list && !listSaved) {
      uitest::Settle();
      listSaved = c.Save(QStringLiteral("result-damaged-list"), list);
      QMetaObject::invokeMethod(list, &QDialog::accept, Qt::QueuedConnection);
      return;
    }
    auto* result = Shown<CSaveCompleteDlg>();
    if (!result || QApplication::activeModalWidget() != result) return;
    if (!resultSaved) {
      resultSaved = c.Save(QStringLiteral("result-damaged"), result);
      QMetaObject::invokeMethod(result->DetailsButton(), &QPushButton::click, Qt::QueuedConnection);
    } else if (listSaved) {
      QMetaObject::invokeMethod(result->OkButton(), &QPushButton::click, Qt::QueuedConnection);
    }
  });
  watch.start(50);
  StartRecoverCheckedFiles(&c.Frame(), root, &card);
  watch.stop();
  return ok && resultSaved && listSaved;
}

}  // namespace

QM_SCREENSHOT(50, DamagedSaveShot, QStringLiteral("browser-damaged"), QStringLiteral("result-damaged"),
              QStringLiteral("result-damaged-list"));
