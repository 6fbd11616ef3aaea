// "Save scan..." on the browser and "Open scan..." on the home page over a
// disk image: the reopened browser has the card's device and partition and
// the ticks; without the card the tree is browsable and says why files
// cannot be read; a changed card is asked about; a damaged file is refused.
#include <QTest>
#include <filesystem>

#include "TestSupport.h"
#include "UiTestSupport.h"
#include "fs/FileNode.h"
#include "scan/ReadFileToMemory.h"
#include "scan/RecoveryJob.h"
#include "scan/ScanFile.h"
#include "storage/enum/DeviceRecord.h"
#include "ui/browser/CardFileBrowserPage.h"
#include "ui/frame/CardMainFrame.h"
#include "ui/devices/CardPartiPage.h"
#include "ui/frame/DRRecModeController.h"
#include "ui/devices/DeviceRowListModel.h"
#include "ui/browser/FileListModel.h"
#include "ui/frame/HeadBar.h"
#include "ui/frame/HeadBarBtn.h"
#include "ui/frame/HeadBarBtns.h"
#include "ui/widgets/MsgPromptWnd.h"
#include "ui/frame/UiCommands.h"
#include "ui/widgets/UiText.h"

namespace fs = std::filesystem;

namespace {

// Paths that do not exist, so the home page finds no drives of the machine; every row a test sees
// comes from a disk image opened by hand or named by a scan file.
SystemPaths NoDisks() { return {"/nonexistent/sys", "/nonexistent/dev", "/nonexistent/mountinfo"}; }

// Null when the top page is not a card browser, which is why each caller checks the result with
// QVERIFY before using it.
CCardFileBrowserPage* TopBrowser(CCardMainFrame& frame) {
  return qobject_cast<CCardFileBrowserPage*>(frame.Controller()->TopPage());
}

// Depth-first in pre-order: each child's name is compared, then its whole subtree is searched
// before the next sibling, so the first match in that order wins. The node passed in is never
// compared itself, and null comes back when no node below it has the name.
CFileNode* Find(CFileNode* from, const std::wstring& name) {
  for (CFileNode* c = from->GetFirstChild(); c; c = c->GetNextSibling()) {
    if (name == c->GetName()) return c;
    if (CFileNode* below = Find(c, name)) return below;
  }
  return nullptr;
}

// findChildren searches at any depth, so prompts nested inside the page's panes are found too;
// callers only use contains, so the order of the list does not matter.
QStringList PromptTexts(QWidget* page) {
  QStringList texts;
  for (CMsgPromptWnd* p : page->findChildren<CMsgPromptWnd*>()) texts << p->Text();
  return texts;
}

// Scans the image's card partition in a frame of its own, ticks one photo
// and saves the scan to file.
void ScanAndSave(const std::string& image, const std::string& file) {
  // The frame lives only inside this helper; the saved file is all the caller gets, so each test
  // reopens the scan in a fresh frame.
  CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
  frame.show();
  CCardPartiPage* page = frame.HomePage();
  // A failing QVERIFY here returns from this helper only; the calling test carries on after the
  // failure is recorded.
  QVERIFY(page->OpenDiskImage(QString::fromStdString(image)));
  // NoDisks leaves the list empty, so row 0 is the image's card partition, the only row with local
  // drives hidden.
  const DeviceRecord* card = page->Model()->Row(0).record;
  QVERIFY(card && card->device);
  // The browser is pushed only after the scan has run, hence Settle before the top page is read.
  page->ScanDevice(card->device.get(), card);
  uitest::Settle();
  CCardFileBrowserPage* browser = TopBrowser(frame);
  QVERIFY(browser);
  QCOMPARE(browser->ScanFacts().source.path, image);
  // The partition starts 2048 sectors, 2048 × 512 = 1 MiB, into the image;
  // aChangedCardIsAskedAbout relies on this offset.
  QCOMPARE(browser->ScanFacts().source.startSector, uint64_t(2048));
  QVERIFY(!browser->ScanFacts().partitions.empty());
  HeadBarBtn* save = browser->HeadBar()->Buttons()->Button(uicmd::kSaveScan);
  QVERIFY(save);
  QCOMPARE(save->toolTip(), QStringLiteral("Save scan... (Ctrl+S)"));
  CFileNode* photo = Find(browser->Root(), L"IMG_0003.JPG");
  QVERIFY(photo);
  // Ticks the one photo; the reopening test expects it back as CHECK_FULL and as the only checked
  // file.
  browser->Root()->SetCheckState(photo, false, 3);
  uitest::MessageBoxAnswerer answers;
  QVERIFY(browser->SaveScanTo(QString::fromStdString(file)));
  QCOMPARE(answers.Texts(), QStringList{QStringLiteral("The scan was saved to %1.").arg(QString::fromStdString(file))});
}

}  // namespace

class SavedScanTest : public QObject {
  Q_OBJECT

private slots:
  void reopenedWithTheCardItReadsAndKeepsTheTicks() {
    QM_UI_FIXTURE(fixture, "ui_card");
    qmtest::TempDir dir;
    const std::string image = (dir.path() / "card.img").string();
    // A copy, so tests may delete or change the image without touching the fixture.
    fs::copy_file(fixture, image);
    const std::string file = (dir.path() / "card.qms").string();
    ScanAndSave(image, file);

    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    CCardPartiPage* page = frame.HomePage();
    HeadBarBtn* open = page->HeadBar()->Buttons()->Button(uicmd::kOpenScan);
    QVERIFY(open);
    QCOMPARE(open->toolTip(), QStringLiteral("Open scan... (Ctrl+Shift+O)"));
    uitest::MessageBoxAnswerer answers;
    QVERIFY(page->OpenScanFile(QString::fromStdString(file)));
    uitest::Settle();
    // The image is unchanged since the save, so no question about a changed card comes up.
    QVERIFY(answers.Texts().isEmpty());
    CCardFileBrowserPage* browser = TopBrowser(frame);
    QVERIFY(browser);
    // The image was added to the list as if opened by hand, and the
    // browser has its partition, as after a scan.
    QCOMPARE(page->Model()->GetCount(), 1);
    const DeviceRecord* card = page->Model()->Row(0).record;
    QCOMPARE(browser->Partition(), card);
    QCOMPARE(browser->Device(), card->device.get());
    QVERIFY(PromptTexts(browser).contains(UiText(243)));
    QVERIFY(browser->ListModel(0) && browser->ListModel(0)->GetCount() > 0);
    CFileNode* photo = Find(browser->Root(), L"IMG_0003.JPG");
    QVERIFY(photo);
    QCOMPARE(int(photo->GetRecord()->GetCheckState()), int(CHECK_FULL));
    // Statistics are recomputed before being read, so checkedFiles reflects the check states
    // loaded from the file.
    browser->Root()->RecomputeStatistics();
    QCOMPARE(browser->Root()->Statistics().checkedFiles, 1u);
    RecoveryJob job;
    job.device = browser->Device();
    std::vector<uint8_t> bytes;
    // Reading the photo through the reopened device shows the device is live and not just named;
    // 0xFF 0xD8 is the JPEG start-of-image marker.
    QVERIFY(ReadFileToMemory(job, photo, &bytes));
    QCOMPARE(bytes.size(), size_t(photo->GetRecord()->GetSize()));
    QCOMPARE(int(bytes[0]), 0xFF);
    QCOMPARE(int(bytes[1]), 0xD8);
  }

  void withoutTheCardTheTreeIsBrowsableAndSaysSo() {
    QM_UI_FIXTURE(fixture, "ui_card");
    qmtest::TempDir dir;
    const std::string image = (dir.path() / "card.img").string();
    fs::copy_file(fixture, image);
    const std::string file = (dir.path() / "card.qms").string();
    ScanAndSave(image, file);
    // Removing the image after the save leaves the scan file naming a source that is gone.
    fs::remove(image);

    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    CCardPartiPage* page = frame.HomePage();
    QVERIFY(page->OpenScanFile(QString::fromStdString(file)));
    uitest::Settle();
    CCardFileBrowserPage* browser = TopBrowser(frame);
    QVERIFY(browser);
    QVERIFY(!browser->Device());
    QVERIFY(!browser->Partition());
    QVERIFY(PromptTexts(browser).contains(UiText(3504)));
    QVERIFY(Find(browser->Root(), L"NOTES.TXT"));
    QVERIFY(browser->ListModel(0)->GetCount() > 0);

    uitest::MessageBoxAnswerer answers;
    browser->RecoverChecked();
    CFileNode* note = Find(browser->Root(), L"NOTES.TXT");
    browser->RunContextCommand(CDRFileBrowserPage::kPreviewFile, note);
    browser->RunContextCommand(CDRFileBrowserPage::kRecoverFile, note);
    // Recover, Preview and Recover-file each answer with the same message, and no page is pushed:
    // the count stays at home plus browser.
    QCOMPARE(answers.Texts(), QStringList(3, UiText(3507)));
    QCOMPARE(frame.Controller()->PageCount(), 2);

    // Saved again without the card, it keeps what it knew of the card.
    const std::string again = (dir.path() / "again.qms").string();
    QVERIFY(browser->SaveScanTo(QString::fromStdString(again)));
    qm::ScanFacts first, second;
    std::unique_ptr<CFileSystemNode> a, b;
    std::wstring error;
    QVERIFY(qm::LoadScanFile(file, &first, &a, &error));
    QVERIFY(qm::LoadScanFile(again, &second, &b, &error));
    // The source facts come from the first file unchanged, although no device was attached when
    // saving.
    QVERIFY(first.source == second.source);
  }

  void aChangedCardIsAskedAbout() {
    QM_UI_FIXTURE(fixture, "ui_card");
    qmtest::TempDir dir;
    const std::string image = (dir.path() / "card.img").string();
    fs::copy_file(fixture, image);
    const std::string file = (dir.path() / "card.qms").string();
    ScanAndSave(image, file);
    // A byte of the first sampled MiB of the partition.
    std::vector<uint8_t> bytes = qmtest::ReadFileBytes(image);
    // 2048 × 512 + 300 = 1,048,876: byte 300 of the partition, inside its first MiB, hence "differ
    // at 0 MiB".
    bytes[2048 * 512 + 300] ^= 0xFF;
    qmtest::WriteFileBytes(image, bytes);

    // A fresh frame for each answer; the browser opens either way, but only Yes attaches the
    // changed image as its device.
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
      CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
      frame.show();
      uitest::MessageBoxAnswerer answers(answer);
      QVERIFY(frame.HomePage()->OpenScanFile(QString::fromStdString(file)));
      uitest::Settle();
      QCOMPARE(answers.Texts().size(), 1);
      QVERIFY(answers.Texts()[0].contains(QStringLiteral("- its contents differ at 0 MiB")));
      QVERIFY(answers.Texts()[0].endsWith(QStringLiteral("Use it anyway?")));
      CCardFileBrowserPage* browser = TopBrowser(frame);
      QVERIFY(browser);
      QCOMPARE(browser->Device() != nullptr, answer == QMessageBox::Yes);
    }
  }

  void aFileThatIsNoScanIsRefused() {
    qmtest::TempDir dir;
    const std::string file = (dir.path() / "notes.qms").string();
    const std::string text = "not a scan\n";
    qmtest::WriteFileBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    uitest::MessageBoxAnswerer answers;
    QVERIFY(!frame.HomePage()->OpenScanFile(QString::fromStdString(file)));
    QCOMPARE(answers.Texts(), QStringList{QString::fromStdString(file) + QStringLiteral(" is not a Quillmark scan file.")});
    // A refused file pushes no browser: only the home page remains.
    QCOMPARE(frame.Controller()->PageCount(), 1);
  }
};

QTEST_MAIN(SavedScanTest)
#include "SavedScanTest.moc"
