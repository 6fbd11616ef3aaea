// The checks of a save target, in the order the user meets them: the path
// test with its codes, the source disk (asks, No refuses), encrypted files
// outside NTFS, files too large for FAT, and free space.
#include <QTest>
#include <filesystem>

#include "SaveTestTree.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "storage/DiskDev.h"
#include "storage/TargetDisk.h"
#include "storage/enum/DeviceRecord.h"
#include "ui/saving/CheckSavePath.h"
#include "ui/saving/IsTargetOnSource.h"
#include "ui/saving/SaveTargetChecks.h"
#include "ui/widgets/UiText.h"

namespace {

// Each test builds a save target from a temporary folder and runs the checks on it. CheckSavePath
// is compared against a table of paths. CheckSaveTarget gets a SaveSource whose queryVolume is
// replaced by Volume, so each test picks the file system and free bytes it needs. A
// MessageBoxAnswerer records every message box the checks raise, and picks the answer to the
// source-disk question. kGiB4 is 2^32 = 4294967296 bytes, the file size the FAT rows and the
// unticked-file test use.
constexpr uint64_t kGiB4 = 1ull << 32;

// A volume of the given file system with free bytes.
TargetVolumeQuery Volume(const std::string& fileSystem, uint64_t freeBytes) {
  // The path is ignored, so every query reports the same volume. Total is twice free, which keeps
  // free no larger than total, and the query never fails.
  return [=](const std::string&, TargetVolume* out) {
    *out = {freeBytes * 2, freeBytes, fileSystem};
    return true;
  };
}

bool FolderIsEmpty(const std::string& path) {
  return std::filesystem::is_empty(path);
}

}  // namespace

class SaveChecksTest : public QObject {
  Q_OBJECT

private slots:
  void checkSavePathCodes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("code");
    // A local TempDir would be gone by the time the rows run, so the "usable" rows would then test
    // a folder that no longer exists.
    static qmtest::TempDir dir;  // the rows run after this function
    const QString temp = QString::fromStdString(dir.str());
    QTest::newRow("empty") << QString() << int(SAVE_PATH_EMPTY);
    // "/" plus 245 letters is 246 characters and is refused for length. The next row, at 245
    // characters, passes that test and fails later because no such folder exists.
    QTest::newRow("too long") << QStringLiteral("/") + QString(245, QLatin1Char('a')) << int(SAVE_PATH_TOO_LONG);
    QTest::newRow("245 characters is not too long")
        << QStringLiteral("/") + QString(244, QLatin1Char('a')) << int(SAVE_PATH_NO_DRIVE);
    // A lone "/" is one character and is refused as bad, not as missing.
    QTest::newRow("one character") << QStringLiteral("/") << int(SAVE_PATH_BAD);
    QTest::newRow("hidden folder") << temp + QStringLiteral("/.photos") << int(SAVE_PATH_BAD);
    QTest::newRow("dot dot") << temp + QStringLiteral("/../x") << int(SAVE_PATH_BAD);
    // A path is counted as local only if it starts with one slash; the double slash below is
    // refused the same way.
    QTest::newRow("relative") << QStringLiteral("photos/saved") << int(SAVE_PATH_NOT_LOCAL);
    QTest::newRow("network style") << QStringLiteral("//server/share") << int(SAVE_PATH_NOT_LOCAL);
    QTest::newRow("bar") << temp + QStringLiteral("/a|b") << int(SAVE_PATH_BAD_SYMBOL);
    QTest::newRow("question mark") << temp + QStringLiteral("/a?b") << int(SAVE_PATH_BAD_SYMBOL);
    QTest::newRow("colon") << temp + QStringLiteral("/a:b") << int(SAVE_PATH_BAD_SYMBOL);
    // A folder that does not exist gives the no-drive code rather than a write failure.
    QTest::newRow("missing folder") << temp + QStringLiteral("/missing/deeper") << int(SAVE_PATH_NO_DRIVE);
    QTest::newRow("usable") << temp << int(SAVE_PATH_OK);
    // A trailing slash on a usable folder is still accepted.
    QTest::newRow("usable with slash") << temp + QStringLiteral("/") << int(SAVE_PATH_OK);
  }

  void checkSavePathCodes() {
    QFETCH(QString, path);
    QFETCH(int, code);
    QCOMPARE(CheckSavePath(path), code);
  }

  // The write test must leave no file behind. A file with the name below is placed first, and it
  // must still hold its three bytes after a second check.
  void theWriteTestLeavesNothingAndSparesAUsersFile() {
    qmtest::TempDir dir;
    QCOMPARE(CheckSavePath(QString::fromStdString(dir.str())), int(SAVE_PATH_OK));
    QVERIFY(FolderIsEmpty(dir.str()));
    const std::string users = dir.str() + "/v_t_x_1_2_3_4.try";
    qmtest::WriteFileBytes(users, {1, 2, 3});
    QCOMPARE(CheckSavePath(QString::fromStdString(dir.str())), int(SAVE_PATH_OK));
    QCOMPARE(qmtest::ReadFileBytes(users).size(), size_t{3});
  }

  void aReadOnlyVolumeIsNotWritable() {
    qmtest::TempDir dir;
    const std::string point = dir.str();
    // Mounting needs privileges the test run may lack, so the test skips instead of failing.
    if (qmtest::RunCommand("mount -t tmpfs -o ro,size=64k qm_readonly '" + point + "' 2>/dev/null") != 0) {
      QSKIP("a read-only tmpfs cannot be mounted here");
    }
    // The destructor unmounts even when QCOMPARE fails and returns early, so the read-only mount
    // never outlives the test.
    struct Unmount {
      std::string point;
      ~Unmount() { qmtest::RunCommand("umount '" + point + "'"); }
    } unmount{point};
    QCOMPARE(CheckSavePath(QString::fromStdString(point)), int(SAVE_PATH_NOT_WRITABLE));
  }

  void refusalsComeInOrderWithTheirMessages() {
    qmtest::TempDir dir;
    const QString temp = QString::fromStdString(dir.str());
    savetest::Tree tree;
    tree.AddFile(L"IMG_0001.JPG", 1000);
    SaveSource source;
    source.queryVolume = Volume("ext4", 1ull << 40);
    // Each row pairs a path with the UiText id of the one refusal it must raise.
    struct Case {
      QString path;
      int text;
    } cases[] = {
        {QString(), 346},
        {temp + QStringLiteral("/.hidden"), 338},
        {temp + QStringLiteral("/a|b"), 344},
    };
    for (const Case& c : cases) {
      // A fresh answerer per row keeps each row's count of boxes at exactly one.
      uitest::MessageBoxAnswerer answers;
      QVERIFY(!CheckSaveTarget(nullptr, source, tree.root.get(), c.path));
      QCOMPARE(answers.Texts().size(), 1);
      QCOMPARE(answers.Texts()[0], UiText(c.text));
      QCOMPARE(answers.Captions()[0], ProductName());
    }
    // With no refusal, no box appears and the folder stays empty.
    uitest::MessageBoxAnswerer none;
    QVERIFY(CheckSaveTarget(nullptr, source, tree.root.get(), temp));
    QVERIFY(none.Texts().isEmpty());
    QVERIFY(FolderIsEmpty(dir.str()));
  }

  void aTargetOnTheSourceAsksAndNoRefuses() {
    qmtest::TempDir dir;
    const QString temp = QString::fromStdString(dir.str());
    TargetMount mount;
    QVERIFY(FindMount(dir.str(), &mount));
    // The scanned partition is the volume the folder lies on.
    std::vector<DeviceRecord> devices(1);
    // Giving the chosen record the temp folder's own mount point puts the target on the source.
    devices[0].mountPoint = mount.mountPoint;
    savetest::Tree tree;
    tree.AddFile(L"IMG_0001.JPG", 1000);
    SaveSource source;
    source.chosen = &devices[0];
    source.devices = &devices;
    source.queryVolume = Volume("ext4", 1ull << 40);

    {
      // The inner block ends this answerer before the Yes answerer is made, so each one sees only
      // its own question. No is both the answer and the default button.
      uitest::MessageBoxAnswerer no(QMessageBox::No);
      QVERIFY(!CheckSaveTarget(nullptr, source, tree.root.get(), temp));
      QCOMPARE(no.Texts(), QStringList{UiText(328)});
      QCOMPARE(no.Defaults().value(0), QMessageBox::No);
      QVERIFY(FolderIsEmpty(dir.str()));
    }
    uitest::MessageBoxAnswerer yes(QMessageBox::Yes);
    QVERIFY(CheckSaveTarget(nullptr, source, tree.root.get(), temp));
    QCOMPARE(yes.Texts(), QStringList{UiText(328)});
  }

  void isTargetOnSourceCases() {
    qmtest::TempDir dir;
    const QString temp = QString::fromStdString(dir.str());
    TargetMount mount;
    QVERIFY(FindMount(dir.str(), &mount));
    std::vector<DeviceRecord> devices(2);
    devices[0].mountPoint = "/media/elsewhere";
    devices[1].mountPoint = mount.mountPoint;
    // The record holding the folder's mount point matches, and the one at /media/elsewhere does
    // not. With 5 in place of 6, or with "/" as the target, the same record gives false.
    QVERIFY(IsTargetOnSource(nullptr, temp, 6, &devices[1], &devices));
    QVERIFY(!IsTargetOnSource(nullptr, temp, 6, &devices[0], &devices));
    QVERIFY(!IsTargetOnSource(nullptr, temp, 5, &devices[1], &devices));
    QVERIFY(!IsTargetOnSource(nullptr, QStringLiteral("/"), 6, &devices[1], &devices));

    // A whole disk: the record at the target names its disk.
    qmtest::TempDir images;
    const std::string image = images.str() + "/card.img";
    qmtest::WriteFileBytes(image, std::vector<uint8_t>(4096));
    CDiskDev disk(image, 3);
    CDiskDev other(image, 4);
    // This extent ties the record at the target to disk, so only disk matches below. other opens
    // the same image file but is not the disk the record names.
    devices[1].extents.push_back({0, 8, &disk});
    QVERIFY(IsTargetOnSource(&disk, temp, 6, nullptr, &devices));
    QVERIFY(!IsTargetOnSource(&other, temp, 6, nullptr, &devices));
    // An image is never the disk under a folder.
    QVERIFY(!IsTargetOnSource(&other, temp, 6, nullptr, nullptr));
  }

  void encryptedFilesNeedNtfs() {
    qmtest::TempDir dir;
    savetest::Tree tree;
    // The encrypted attribute is refused on vfat with text 217. The same tree passes once the file
    // system reads ntfs3.
    tree.AddFile(L"secret.doc", 1000, ATTR_ARCHIVE | ATTR_ENCRYPTED);
    SaveSource source;
    source.queryVolume = Volume("vfat", 1ull << 40);
    uitest::MessageBoxAnswerer answers;
    QVERIFY(!CheckSaveTarget(nullptr, source, tree.root.get(), QString::fromStdString(dir.str())));
    QCOMPARE(answers.Texts(), QStringList{UiText(217)});
    source.queryVolume = Volume("ntfs3", 1ull << 40);
    QVERIFY(CheckSaveTarget(nullptr, source, tree.root.get(), QString::fromStdString(dir.str())));
  }

  void aFileOf4GiBRefusesAFatTarget_data() {
    QTest::addColumn<uint64_t>("size");
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<bool>("accepted");
    // Exactly 2^32 bytes is refused on vfat, and one byte less passes. The exfat and fuseblk rows
    // show that the limit applies to vfat alone.
    QTest::newRow("4 GiB to FAT") << kGiB4 << QStringLiteral("vfat") << false;
    QTest::newRow("one byte less to FAT") << kGiB4 - 1 << QStringLiteral("vfat") << true;
    QTest::newRow("4 GiB to exFAT") << kGiB4 << QStringLiteral("exfat") << true;
    QTest::newRow("4 GiB to NTFS") << kGiB4 << QStringLiteral("fuseblk") << true;
  }

  void aFileOf4GiBRefusesAFatTarget() {
    QFETCH(uint64_t, size);
    QFETCH(QString, fileSystem);
    QFETCH(bool, accepted);
    qmtest::TempDir dir;
    savetest::Tree tree;
    tree.AddFile(L"small.jpg", 100);
    // The small file comes first, so the check must look past the first file it finds.
    tree.AddFile(L"movie.mts", size);
    SaveSource source;
    source.queryVolume = Volume(fileSystem.toStdString(), 1ull << 40);
    uitest::MessageBoxAnswerer answers;
    QCOMPARE(CheckSaveTarget(nullptr, source, tree.root.get(), QString::fromStdString(dir.str())), accepted);
    QCOMPARE(answers.Texts(), accepted ? QStringList() : QStringList{UiText(256)});
  }

  void anUntickedLargeFileDoesNotCount() {
    savetest::Tree tree;
    tree.AddFile(L"small.jpg", 100);
    CFileNode* large = tree.AddFile(L"movie.mts", kGiB4);
    QCOMPARE(FirstFileTooLargeForFat(tree.root.get()), large);
    // Unticking the large file takes it out of the search, so nothing is found.
    tree.root->SetCheckState(large, false, CHECK_NONE);
    QCOMPARE(FirstFileTooLargeForFat(tree.root.get()), nullptr);
  }

  void freeSpaceMustHoldTheTickedBytes() {
    qmtest::TempDir dir;
    savetest::Tree tree;
    tree.AddFile(L"a.jpg", 1000);
    tree.AddFile(L"b.jpg", 536);
    SaveSource source;
    // The ticked files hold 1000 + 536 = 1536 bytes. 1535 free bytes are refused with text 257,
    // and exactly 1536 are enough.
    source.queryVolume = Volume("ext4", 1535);
    uitest::MessageBoxAnswerer answers;
    QVERIFY(!CheckSaveTarget(nullptr, source, tree.root.get(), QString::fromStdString(dir.str())));
    QCOMPARE(answers.Texts(), QStringList{UiText(257)});
    source.queryVolume = Volume("ext4", 1536);
    QVERIFY(CheckSaveTarget(nullptr, source, tree.root.get(), QString::fromStdString(dir.str())));
  }

  void theRealVolumeQueryAnswers() {
    qmtest::TempDir dir;
    TargetVolume volume;
    QVERIFY(QueryTargetVolume(dir.str(), &volume));
    QVERIFY(volume.totalBytes > 0);
    QVERIFY(volume.freeBytes <= volume.totalBytes);
    QVERIFY(!volume.fileSystem.empty());
    // An empty path fails, and the zero total afterwards shows the output is reset on failure.
    QVERIFY(!QueryTargetVolume("", &volume));
    QCOMPARE(volume.totalBytes, uint64_t{0});
  }
};

QTEST_MAIN(SaveChecksTest)
#include "SaveChecksTest.moc"
