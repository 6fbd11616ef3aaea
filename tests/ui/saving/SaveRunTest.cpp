// The saving roads over a scanned camera card: Recover writes every ticked
// file under the chosen folder and the result dialog counts them; the
// one-file road writes one file, and leaves none when it is aborted.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>

#include "FaultInjectingDev.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "fs/FileNode.h"
#include "storage/enum/DeviceRecord.h"
#include "ui/browser/CardFileBrowserPage.h"
#include "ui/frame/CardMainFrame.h"
#include "ui/devices/CardPartiPage.h"
#include "ui/frame/DRRecModeController.h"
#include "ui/devices/DeviceRowListModel.h"
#include "ui/saving/RBClickRecoverFileDlg.h"
#include "ui/saving/SaveCompleteDlg.h"
#include "ui/saving/SaveRoad.h"
#include "ui/saving/SelPathSaveFilesDlg.h"
#include "ui/saving/SingleFileSave.h"
#include "ui/widgets/UiText.h"

namespace fsys = std::filesystem;

namespace {

SystemPaths NoDisks() { return {"/nonexistent/sys", "/nonexistent/dev", "/nonexistent/mountinfo"}; }

// Acts on the dialogs of a road as they open. Clicks are queued so that
// they run in the dialog's own event loop.
class DialogDriver : public QObject {
public:
  // Every 10 ms the timer runs onTick_. A QTimer fires in whatever event loop is running, so the
  // callback keeps acting while a road blocks inside a modal dialog's loop. Destroying the driver
  // destroys the timer, which stops the ticks.
  explicit DialogDriver(std::function<void()> onTick) : onTick_(std::move(onTick)) {
    connect(&timer_, &QTimer::timeout, this, [this] { onTick_(); });
    timer_.start(10);
  }

private:
  std::function<void()> onTick_;
  QTimer timer_;
};

template <class T>
T* Visible() {
  // Returns the first visible top-level widget of type T, or nullptr. A dialog of that type that
  // is still alive but hidden is skipped.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
  }
  return nullptr;
}

// Returns at once. The tick that calls it finishes before the button's handler runs.
void Click(QPushButton* button) { QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection); }

// Searches depth first in sibling order and returns the first node whose name matches, or nullptr.
// top itself is never compared, only what lies below it.
CFileNode* FindNode(CFileNode* top, const std::wstring& name) {
  for (CFileNode* c = top->GetFirstChild(); c; c = c->GetNextSibling()) {
    if (c->GetName() == name) return c;
    if (CFileNode* found = FindNode(c, name)) return found;
  }
  return nullptr;
}

struct Written {
  uint64_t files = 0;
  uint64_t bytes = 0;
};

// Adds up only regular files, at any depth. Folders that the save creates to rebuild the card's
// layout count neither as files nor as bytes. recursive_directory_iterator throws if folder does
// not exist.
Written CountFiles(const std::string& folder) {
  Written w;
  for (const auto& entry : fsys::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    ++w.files;
    w.bytes += entry.file_size();
  }
  return w;
}

// The frame with the browser open on the scanned ui_card image.
struct ScannedCard {
  CCardMainFrame frame{QStringLiteral("c"), nullptr, NoDisks()};
  CCardFileBrowserPage* browser = nullptr;

  // Each step that can fail returns false, so the test stops at QVERIFY instead of reaching a null
  // browser. Settle lets the scan finish and its browser page become the top page before that page
  // is looked up.
  bool Scan(const std::string& image) {
    frame.show();
    CCardPartiPage* page = frame.HomePage();
    if (!page->OpenDiskImage(QString::fromStdString(image))) return false;
    const DeviceRecord* card = page->Model()->Row(0).record;
    if (!card || !card->device) return false;
    page->ScanDevice(card->device.get(), card);
    uitest::Settle();
    browser = qobject_cast<CCardFileBrowserPage*>(frame.Controller()->TopPage());
    return browser && browser->Root();
  }
};

}  // namespace

class SaveRunTest : public QObject {
  Q_OBJECT

private slots:
  void recoverWritesEveryTickedFileAndCountsThem() {
    QM_UI_FIXTURE(image, "ui_card");
    ScannedCard card;
    QVERIFY(card.Scan(image));
    CFileSystemNode* root = card.browser->Root();
    // CHECK_FULL on the root ticks the whole tree. The statistics taken next then hold every file
    // found on the card.
    root->SetCheckState(root, false, CHECK_FULL);
    TreeStatistics stats;
    root->GetTreeStatistics(&stats);
    // At least five ticked files means the counts compared below cover more than a single file.
    QVERIFY(stats.checkedFiles >= 5);

    qmtest::TempDir target;
    QString title, folder;
    QStringList lines;
    bool pathChosen = false;
    // The guards on pathChosen and title.isEmpty() make each dialog be handled once. The timer
    // keeps firing while a dialog stays visible, until its queued click lands.
    DialogDriver driver([&] {
      if (auto* pick = Visible<CSelPathSaveFilesDlg>(); pick && !pathChosen) {
        pathChosen = true;
        QVERIFY(pick->SummaryText().contains(QString::number(stats.checkedFiles) + QStringLiteral(" files")));
        pick->SelectPath(QString::fromStdString(target.str()));
        Click(pick->OkButton());
      }
      if (auto* result = Visible<CSaveCompleteDlg>(); result && title.isEmpty()) {
        title = result->Title();
        lines = result->Lines();
        folder = result->Link()->toolTip();
        Click(result->OkButton());
      }
    });
    uitest::MessageBoxAnswerer answers;
    // The road runs the path dialog and the result dialog in their own loops. By the time it
    // returns, the driver has filled title, lines and folder.
    StartRecoverCheckedFiles(&card.frame, root, card.browser->Device());

    QVERIFY(answers.Texts().isEmpty());
    QCOMPARE(title, UiText(306));
    QCOMPARE(lines.value(0), QStringLiteral("%1 files have already been recovered.").arg(stats.checkedFiles));
    // The files go into a folder inside the chosen path, not straight into it.
    QVERIFY(folder.startsWith(QString::fromStdString(target.str()) + QLatin1Char('/')));
    const Written written = CountFiles(target.str());
    // Both checks must hold: one written file per ticked file, and the written bytes equal
    // checkedBytes exactly.
    QCOMPARE(written.files, uint64_t{stats.checkedFiles});
    QCOMPARE(written.bytes, stats.checkedBytes);
    // A file the fixture wrote comes back with its bytes.
    bool noteFound = false;
    for (const auto& entry : fsys::recursive_directory_iterator(target.str())) {
      if (entry.path().filename() != "NOTES.TXT") continue;
      noteFound = true;
      const std::vector<uint8_t> bytes = qmtest::ReadFileBytes(entry.path().string());
      QCOMPARE(std::string(bytes.begin(), bytes.end()), std::string("Holiday 2023, camera card\n"));
    }
    QVERIFY(noteFound);
    // The browser is as it was, and the window takes input again.
    QCOMPARE(card.frame.Controller()->TopPage(), static_cast<QWidget*>(card.browser));
    QVERIFY(!card.frame.ProgressRunning());
  }

  void aRefusedTargetWritesNothing() {
    QM_UI_FIXTURE(image, "ui_card");
    ScannedCard card;
    QVERIFY(card.Scan(image));
    CFileSystemNode* root = card.browser->Root();
    root->SetCheckState(root, false, CHECK_FULL);
    qmtest::TempDir target;
    // The chosen target is a dot-named folder inside the temporary directory.
    const QString hidden = QString::fromStdString(target.str()) + QStringLiteral("/.cache");
    fsys::create_directory(hidden.toStdString());
    bool clicked = false;
    DialogDriver driver([&] {
      if (auto* pick = Visible<CSelPathSaveFilesDlg>(); pick && !clicked) {
        clicked = true;
        pick->SelectPath(hidden);
        Click(pick->OkButton());
      }
    });
    uitest::MessageBoxAnswerer answers;
    StartRecoverCheckedFiles(&card.frame, root, card.browser->Device());
    // Exactly one message box, and no result dialog.
    QCOMPARE(answers.Texts(), QStringList{UiText(338)});
    QCOMPARE(CountFiles(target.str()).files, uint64_t{0});
    QVERIFY(!Visible<CSaveCompleteDlg>());
  }

  void theOneFileRoadWritesTheFile() {
    QM_UI_FIXTURE(image, "ui_card");
    ScannedCard card;
    QVERIFY(card.Scan(image));
    CFileNode* note = FindNode(card.browser->Root(), L"NOTES.TXT");
    QVERIFY(note);
    qmtest::TempDir target;
    const std::string path = target.str() + "/note.txt";
    // Only the device is set on the source, and that is enough for SaveSingleFile to read the
    // note.
    SaveSource source;
    source.device = card.browser->Device();
    uitest::MessageBoxAnswerer answers;
    QVERIFY(SaveSingleFile(&card.frame, source, note, QString::fromStdString(path)));
    // A successful one-file save shows exactly one message box.
    QCOMPARE(answers.Texts(), QStringList{UiText(329)});
    const std::vector<uint8_t> bytes = qmtest::ReadFileBytes(path);
    QCOMPARE(std::string(bytes.begin(), bytes.end()), std::string("Holiday 2023, camera card\n"));
  }

  void anAbortedOneFileSaveLeavesWhatWasThere() {
    QM_UI_FIXTURE(image, "ui_card");
    ScannedCard card;
    QVERIFY(card.Scan(image));
    CFileNode* photo = FindNode(card.browser->Root(), L"IMG_0006.JPG");
    QVERIFY(photo);
    qmtest::CFaultInjectingDev slow(card.browser->Device());
    // Each read waits 150 ms, so the save is still copying when the driver reaches Abort.
    slow.SetReadDelay(std::chrono::milliseconds(150));
    qmtest::TempDir target;
    // The user agreed to replace a file of the same name.
    const std::string path = target.str() + "/photo.jpg";
    qmtest::WriteFileBytes(path, {'o', 'l', 'd'});
    SaveSource source;
    source.device = &slow;
    // rfind with position 0 is a prefix test. It finds a file whose name starts with
    // ".quillmark-", which exists only while the writer is under way.
    auto writing = [&] {
      for (const auto& e : fsys::directory_iterator(target.str())) {
        if (e.path().filename().string().rfind(".quillmark-", 0) == 0) return true;
      }
      return false;
    };
    bool aborted = false;
    DialogDriver driver([&] {
      auto* dialog = Visible<CRBClickRecoverFileDlg>();
      // Once the writer is under way: its temporary file exists by then.
      if (dialog && !aborted && writing()) {
        aborted = true;
        Click(dialog->AbortButton());
      }
    });
    uitest::MessageBoxAnswerer answers;
    // An aborted save returns false and shows no message box.
    QVERIFY(!SaveSingleFile(&card.frame, source, photo, QString::fromStdString(path)));
    QVERIFY(aborted);
    QVERIFY(answers.Texts().isEmpty());
    // Neither a part of the photo nor its temporary file: the old file stays.
    QCOMPARE(qmtest::ReadFileBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // The abort also removed the temporary file.
    QVERIFY(!writing());
  }
};

QTEST_MAIN(SaveRunTest)
#include "SaveRunTest.moc"
