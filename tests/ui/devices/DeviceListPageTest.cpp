// The home page's device list over fixture machines (sysfs trees), a loop
// device and a disk image opened by hand: which rows show with the local
// drives hidden and shown, their texts and images, sorting with the disk
// rows in place, rebuilding, and the empty list.
#include <QTest>
#include <filesystem>

#include "TestSupport.h"
#include "UiTestSupport.h"
#include "storage/DiskDev.h"
#include "ui/frame/CardMainFrame.h"
#include "ui/devices/CardPartiPage.h"
#include "ui/devices/DeviceRowListModel.h"
#include "ui/widgets/DiskListCtrl.h"
#include "ui/devices/FileTypeRecvListModel.h"
#include "ui/frame/HeadBar.h"
#include "ui/frame/HeadBarBtn.h"
#include "ui/frame/HeadBarBtns.h"
#include "ui/devices/NonLocalPartitionListMode.h"
#include "ui/widgets/UiText.h"

namespace {

// A Drive cell shows the name on its first line and, for partitions and
// volumes, where it is on the second.
struct Shown {
  QString drive;
  QString location;
  bool group;
  int image;
};

std::vector<Shown> Rows(const CCardPartiPage& page) {
  std::vector<Shown> rows;
  const DeviceRowListModel* model = page.Model();
  for (int row : page.List()->DisplayOrder()) {
    const QStringList lines = model->GetText(row, DEVICE_COLUMN_DRIVE).split(QLatin1Char('\n'));
    rows.push_back({lines.value(0), lines.value(1), model->IsGroupRow(row), model->GetImage(row)});
  }
  return rows;
}

QStringList Locations(const CCardPartiPage& page) {
  QStringList locations;
  for (const Shown& s : Rows(page)) locations << s.location;
  return locations;
}

QStringList Drives(const CCardPartiPage& page) {
  QStringList drives;
  for (const Shown& s : Rows(page)) drives << s.drive;
  return drives;
}

int FindRow(const DeviceRowListModel& model, const QString& drive, const QString& info) {
  for (int row = 0; row < model.GetCount(); ++row) {
    if (model.GetText(row, DEVICE_COLUMN_DRIVE).section(QLatin1Char('\n'), 0, 0) == drive &&
        model.GetText(row, DEVICE_COLUMN_INFO) == info) {
      return row;
    }
  }
  return -1;
}

}  // namespace

class DeviceListPageTest : public QObject {
  Q_OBJECT

private slots:
  // Removable disks only: a card with one partition shows that partition in
  // the disk's place; the SATA and ATA disks stay hidden.
  void removableDisksWithoutTheToggle() {
    QM_UI_FIXTURE(fixture, "part_sysfs");
    CCardMainFrame frame(QStringLiteral("c"), nullptr, uitest::TreePaths(fixture));
    CCardPartiPage* page = frame.HomePage();
    QVERIFY(!page->LocalDrivesShown());
    QVERIFY(dynamic_cast<NonLocalPartitionListMode*>(page->Model()));
    QCOMPARE(Drives(*page), (QStringList{"FLOPPY (FAT12)", "CARD (exFAT)", "SD CARD (exFAT)", "LOOPCARD (exFAT)"}));
    // Mounted ones say where; the others name their device node.
    const QStringList locations = Locations(*page);
    QCOMPARE(locations.mid(1, 2), (QStringList{"/media/user/CARD", "/media/user/SD CARD"}));
    QVERIFY2(locations[0].endsWith(QStringLiteral("/dev/fd0")), qPrintable(locations[0]));
    QVERIFY2(locations[3].contains(QStringLiteral("/dev/loop")), qPrintable(locations[3]));
    for (const Shown& s : Rows(*page)) {
      QVERIFY(s.group);
      QCOMPARE(s.image, 1);
    }
    const DeviceRowListModel& model = *page->Model();
    QCOMPARE(model.Row(1).kind, int(DEVICE_ROW_RECORD));
    QCOMPARE(model.Row(0).kind, int(DEVICE_ROW_FLOPPY));
    QCOMPARE(model.GetText(1, DEVICE_COLUMN_INFO), QStringLiteral("Generic STORAGE DEVICE USB Device"));
    QCOMPARE(model.GetText(0, DEVICE_COLUMN_INFO), QString());
    QCOMPARE(model.GetText(1, DEVICE_COLUMN_SCAN), QStringLiteral("SCAN"));
    QCOMPARE(model.GetSize(1, DEVICE_COLUMN_CAPACITY), uint64_t(16384) * 512);
    QCOMPARE(page->List()->CellText(1, DEVICE_COLUMN_CAPACITY), QStringLiteral("8.4 MB"));
  }

  // With the toggle on every disk shows, followed by its partitions; the
  // list is rebuilt from the lists already held.
  void theToggleShowsEveryDisk() {
    QM_UI_FIXTURE(fixture, "part_sysfs");
    CCardMainFrame frame(QStringLiteral("c"), nullptr, uitest::TreePaths(fixture));
    CCardPartiPage* page = frame.HomePage();
    CDiskListCtrl* list = page->List();
    page->HeadBar()->Buttons()->Button(102)->click();
    QVERIFY(page->LocalDrivesShown());
    QVERIFY(page->HeadBar()->Buttons()->Button(102)->isChecked());
    QCOMPARE(page->List(), list);
    QVERIFY(dynamic_cast<FileTypeRecvListModel*>(page->Model()));
    const std::vector<Shown> rows = Rows(*page);
    QCOMPARE(rows.size(), size_t(12));
    QCOMPARE(rows[0].drive, QStringLiteral("FLOPPY (FAT12)"));
    QCOMPARE(rows[1].drive, QStringLiteral("QEMU HARDDISK"));
    QVERIFY(rows[1].group);
    QCOMPARE(rows[1].image, 3);
    QCOMPARE(rows[2].drive, QStringLiteral("SYSTEM (exFAT)"));
    QCOMPARE(rows[2].location, QStringLiteral("/"));
    QVERIFY(!rows[2].group);
    QCOMPARE(rows[2].image, 0);
    QCOMPARE(rows[5].drive, QStringLiteral("Generic STORAGE DEVICE USB Device"));
    QCOMPARE(rows[5].image, 1);
    QCOMPARE(rows[6].drive, QStringLiteral("CARD (exFAT)"));
    QCOMPARE(rows[6].location, QStringLiteral("/media/user/CARD"));
    QVERIFY(!rows[6].group);
    QCOMPARE(rows[7].drive, QStringLiteral("ATA BIG DISK 2T"));
    QCOMPARE(rows[8].drive, QStringLiteral("SD16G"));
    QCOMPARE(rows[10].drive, QStringLiteral("camera-card.img"));
    QCOMPARE(rows[11].drive, QStringLiteral("LOOPCARD (exFAT)"));
    // Disk rows are one line.
    QCOMPARE(rows[1].location, QString());
    QCOMPARE(page->Model()->GetText(1, DEVICE_COLUMN_INFO), QString());  // ATA disks carry no bus text
    QCOMPARE(page->Model()->GetText(5, DEVICE_COLUMN_INFO), QStringLiteral("USB Device"));

    page->HeadBar()->Buttons()->Button(102)->click();
    QCOMPARE(Rows(*page).size(), size_t(4));
  }

  // "Capacity" twice: ascending, then descending; the disk rows keep their
  // places and only the partitions under each disk move.
  void sortingByCapacityKeepsDiskRowsInPlace() {
    QM_UI_FIXTURE(fixture, "part_sysfs");
    CCardMainFrame frame(QStringLiteral("c"), nullptr, uitest::TreePaths(fixture));
    CCardPartiPage* page = frame.HomePage();
    page->ToggleLocalDrives();
    const DeviceRowListModel& model = *page->Model();
    CDiskListCtrl* list = page->List();
    for (bool ascending : {true, false}) {
      list->SortByColumn(DEVICE_COLUMN_CAPACITY);
      QCOMPARE(list->SortAscending(), ascending);
      const std::vector<int>& order = list->DisplayOrder();
      uint64_t previous = 0;
      for (size_t i = 0; i < order.size(); ++i) {
        if (model.IsGroupRow(static_cast<int>(i))) {
          QCOMPARE(order[i], static_cast<int>(i));
          previous = ascending ? 0 : UINT64_MAX;
          continue;
        }
        const uint64_t size = model.GetSize(order[i], DEVICE_COLUMN_CAPACITY);
        QVERIFY(ascending ? size >= previous : size <= previous);
        previous = size;
      }
    }
    // SYSTEM is the SATA disk's largest partition: first going down, last
    // going up.
    QCOMPARE(model.GetText(list->DisplayOrder()[2], 0), QStringLiteral("SYSTEM (exFAT)\n/"));
    list->SortByColumn(DEVICE_COLUMN_CAPACITY);
    QVERIFY(model.GetText(list->DisplayOrder()[4], 0) == QStringLiteral("SYSTEM (exFAT)\n/"));
  }

  // A machine with no card: the picture and the card-not-detected text.
  // Refreshing after a card comes lists it; the toggle keeps its state.
  void refreshListsANewCard() {
    qmtest::TempDir machine;
    std::filesystem::create_directories(machine.path() / "tree/sys/block");
    std::filesystem::create_directories(machine.path() / "tree/dev");
    std::string fakeFixture = (machine.path() / "none.img").string();
    CCardMainFrame frame(QStringLiteral("c"), nullptr, uitest::TreePaths(fakeFixture));
    CCardPartiPage* page = frame.HomePage();
    QCOMPARE(page->Model()->GetCount(), 0);
    QCOMPARE(page->List()->EmptyText(), UiText(2013));
    QCOMPARE(UiText(2013),
             QStringLiteral("Card not detected.  Please connect the card to your PC and click the \"Refresh\" button."));

    QM_UI_FIXTURE(fixture, "part_sysfs");
    page->ToggleLocalDrives();
    std::filesystem::remove_all(machine.path() / "tree");
    // The card "arrives": the machine's tree becomes the fixture's (a link:
    // its disk images are large sparse files).
    std::filesystem::create_directory_symlink(qmtest::FixtureDir(fixture) / "tree", machine.path() / "tree");
    page->HeadBar()->Buttons()->Button(49157)->click();
    QVERIFY(page->LocalDrivesShown());
    QCOMPARE(page->Model()->GetCount(), 12);
  }

  // A real loop device over a card image: an unmounted FAT32 partition
  // reads "CARD (FAT32)" over the loop device it lies on.
  void loopDeviceShowsItsUnmountedPartition() {
    QM_UI_FIXTURE(image, "ui_card");
    qmtest::LoopDevice loop(image);
    if (!loop.ok()) QSKIP(loop.skipReason().c_str());
    CCardMainFrame frame(QStringLiteral("c"), nullptr, SystemPaths{});
    const DeviceRowListModel& model = *frame.HomePage()->Model();
    const int row = FindRow(model, QStringLiteral("CARD (FAT32)"), QStringLiteral("ui_card.img"));
    QVERIFY(row >= 0);
    QCOMPARE(model.GetText(row, DEVICE_COLUMN_DRIVE).section(QLatin1Char('\n'), 1),
             QString::fromStdString(loop.path()));
    QVERIFY(model.IsGroupRow(row));
    QCOMPARE(model.GetImage(row), 1);
    QCOMPARE(model.GetSize(row, DEVICE_COLUMN_CAPACITY), uint64_t(64 * 1024 * 1024 - 1024 * 1024));
  }

  void aDiskImageJoinsTheList() {
    QM_UI_FIXTURE(image, "ui_card");
    CCardMainFrame frame(QStringLiteral("c"), nullptr, SystemPaths{"/nonexistent", "/nonexistent", "/nonexistent"});
    CCardPartiPage* page = frame.HomePage();
    QVERIFY(page->OpenDiskImage(QString::fromStdString(image)));
    QCOMPARE(Drives(*page), QStringList{"CARD (FAT32)"});
    QCOMPARE(Locations(*page), QStringList{QString::fromStdString(image)});
    QCOMPARE(page->Model()->GetText(0, DEVICE_COLUMN_INFO), QStringLiteral("ui_card.img"));
    QCOMPARE(page->Model()->GetImage(0), 2);
    QCOMPARE(page->List()->SelectedRow(), 0);
    // Opening it again adds nothing; it stays through a refresh.
    QVERIFY(page->OpenDiskImage(QString::fromStdString(image)));
    page->RebuildList();
    page->ToggleLocalDrives();
    // The disk row reads product and bus text, like any disk.
    QCOMPARE(Drives(*page), (QStringList{"ui_card.img Disk image", "CARD (FAT32)"}));
    QCOMPARE(page->Model()->GetText(0, DEVICE_COLUMN_INFO), QStringLiteral("Disk image"));

    uitest::MessageBoxAnswerer answers;
    QVERIFY(!page->OpenDiskImage(QStringLiteral("/nonexistent/card.img")));
    QCOMPARE(answers.Texts(), QStringList{UiText(2023)});
    QCOMPARE(page->Model()->GetCount(), 2);
  }
};

QTEST_MAIN(DeviceListPageTest)
#include "DeviceListPageTest.moc"
