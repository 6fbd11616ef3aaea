// Renders the windows of the desktop application into PNG files for
// screenshots.sh, over a machine tree whose first removable card's
// partition is selected on the home page:
//   qm_ui_screenshots MACHINE_TREE OUTDIR [NAME...]
// MACHINE_TREE holds sys/, dev/ and mountinfo. Every registered shot runs
// (ScreenshotShot.h), or only those writing one of the NAMEs; the exit
// status is 0 when each shot run wrote all its names.
#include <QApplication>
#include <algorithm>
#include <cstdio>

#include "ScreenshotShot.h"
#include "UiTestSupport.h"
#include "app/DRConfig.h"
#include "storage/enum/DeviceRecord.h"
#include "ui/frame/CardMainFrame.h"
#include "ui/devices/CardPartiPage.h"
#include "ui/frame/DRRecModeController.h"
#include "ui/devices/DeviceRowListModel.h"
#include "ui/widgets/DiskListCtrl.h"

namespace {

// Selects the first partition row of the home page; its record, or null.
const DeviceRecord* SelectCard(CCardPartiPage* home) {
  const DeviceRowListModel* model = home->Model();
  for (int row = 0; row < model->GetCount(); ++row) {
    if (model->Row(row).kind == DEVICE_ROW_RECORD) {
      home->List()->SelectRow(row);
      return model->Row(row).record;
    }
  }
  return nullptr;
}

bool Wanted(const Shot& shot, const QStringList& only) {
  if (only.isEmpty()) return true;
  return std::any_of(shot.names.begin(), shot.names.end(), [&](const QString& n) { return only.contains(n); });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: qm_ui_screenshots MACHINE_TREE OUTDIR [NAME...]\n");
    return 2;
  }
  const std::string tree = argv[1];
  QStringList only;
  for (int i = 3; i < argc; ++i) only << QString::fromLocal8Bit(argv[i]);

  CCardMainFrame frame(QString::fromStdWString(GetConfig().WindowCaption()), nullptr,
                       SystemPaths{tree + "/sys", tree + "/dev", tree + "/mountinfo"});
  frame.show();
  uitest::Settle();
  const DeviceRecord* card = SelectCard(frame.HomePage());
  if (!card) {
    std::fprintf(stderr, "no card in %s\n", tree.c_str());
    return 1;
  }
  ShotContext context(frame, card, QString::fromLocal8Bit(argv[2]));

  std::vector<Shot> shots = Shots();
  std::stable_sort(shots.begin(), shots.end(), [](const Shot& a, const Shot& b) { return a.order < b.order; });
  bool ok = true;
  for (const Shot& shot : shots) {
    if (!Wanted(shot, only)) continue;
    uitest::Settle();
    const bool ran = shot.run(context);
    for (const QString& name : shot.names) {
      if (!context.Saved().contains(name)) {
        std::fprintf(stderr, "shot %s was not written\n", qPrintable(name));
        ok = false;
      }
    }
    ok = ok && ran;
    frame.Controller()->ReturnHome();
    uitest::Settle();
    SelectCard(frame.HomePage());
  }
  return ok ? 0 : 1;
}
