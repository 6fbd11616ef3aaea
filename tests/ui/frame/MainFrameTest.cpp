// The main window and its page stack: size rules, the mode, the head bar,
// the wizard buttons, Back and closing with and without results, the
// prompt strip, and parking a progress panel while minimised.
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "UiTestSupport.h"
#include "app/DRConfig.h"
#include "fs/FileNode.h"
#include "fs/ScanOptions.h"
#include "scan/RootNode.h"
#include "ui/frame/BasePage.h"
#include "ui/browser/CardFileBrowserPage.h"
#include "ui/frame/CardMainFrame.h"
#include "ui/devices/CardPartiPage.h"
#include "ui/frame/DRRecModeController.h"
#include "ui/widgets/DiskListCtrl.h"
#include "ui/frame/HeadBar.h"
#include "ui/frame/HeadBarBtn.h"
#include "ui/frame/HeadBarBtns.h"
#include "ui/frame/HeadBarLinks.h"
#include "ui/scanning/IntelligentSearchingDialog.h"
#include "ui/widgets/MsgPromptWnd.h"
#include "ui/scanning/ScanProgressSession.h"
#include "ui/widgets/UiText.h"
#include "ui/frame/WizardBtnGroup.h"
#include "ui/frame/WizardButton.h"

namespace {

// A machine without disks: the home page's list stays empty.
SystemPaths NoDisks() { return {"/nonexistent/sys", "/nonexistent/dev", "/nonexistent/mountinfo"}; }

// Opens links in a list instead of a browser.
class LinkCatcher : public QObject {
  Q_OBJECT

public:
  // Opening a URL through QDesktopServices now calls the slot Open by name, which is why it is a
  // public slot. Only one handler per scheme is held, so one catcher should be alive at a time.
  LinkCatcher() {
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open");
  }
  // Unsetting both schemes when the catcher goes means later links are not routed to a destroyed
  // object.
  ~LinkCatcher() override {
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  }
  QStringList links;

public slots:
  void Open(const QUrl& url) { links << url.toString(); }
};

// A tree with one file under one file system, as a scan leaves it.
CFileSystemNode* TreeWithFiles(bool withFiles) {
  // With files, a second root node becomes a child of the first. The browser treats that tree as
  // holding results, which is what makes Back and closing ask first.
  CFileSystemNode* root = CreateRootNode();
  if (withFiles) root->AppendChild(CreateRootNode());
  return root;
}

// The frame is the parent; popping a page deletes it, as the QPointer checks below show. Settle
// lets layout and visibility finish before any geometry is compared.
CCardFileBrowserPage* PushBrowser(CCardMainFrame& frame, bool withFiles) {
  auto* page = new CCardFileBrowserPage(&frame, new CCardWizardBtns, TreeWithFiles(withFiles), nullptr, nullptr);
  page->show();
  frame.Controller()->PushPage(page);
  uitest::Settle();
  return page;
}

}  // namespace

class MainFrameTest : public QObject {
  Q_OBJECT

private slots:
  void opensAtItsSizeAndStopsAtTheMinimum() {
    CCardMainFrame frame(QStringLiteral("Caption | 1.1"), nullptr, NoDisks());
    frame.show();
    uitest::Settle();
    QCOMPARE(frame.objectName(), QStringLiteral("VtxWnd"));
    QCOMPARE(frame.windowTitle(), QStringLiteral("Caption | 1.1"));
    QCOMPARE(frame.size(), QSize(970, 680));
    QCOMPARE(frame.minimumSize(), QSize(610, 480));
    frame.resize(300, 200);
    uitest::Settle();
    // Resizing below the minimum clamps to 610 × 480; the top page still fills the whole window.
    QCOMPARE(frame.size(), QSize(610, 480));
    QCOMPARE(frame.Controller()->TopPage()->geometry(), frame.rect());
    QCOMPARE(frame.Controller()->Mode(), 6);
  }

  void everyScanStartsWithAllFileTypes() {
    // The options are global and outlive each frame. Setting them to one type before construction
    // shows that the constructor resets them to every raw type.
    GetScanOptions().rawFileTypes = {1};
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    QCOMPARE(GetScanOptions().rawFileTypes, ScanOptions::AllRawFileTypes());
    QVERIFY(GetScanOptions().rawFileTypes.size() > 50);
  }

  void headBarButtonsAndLinks() {
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    uitest::Settle();
    CHeadBar* bar = frame.HomePage()->HeadBar();
    QCOMPARE(bar->geometry(), QRect(0, 0, 970, 51));
    QCOMPARE(bar->Title(), QStringLiteral("Quillmark"));
    const std::vector<HeadBarBtn*>& buttons = bar->Buttons()->Buttons();
    std::vector<int> commands;
    for (HeadBarBtn* b : buttons) commands.push_back(b->Command());
    // The page's own buttons come first, then "More"; "Rate us" waits for a
    // real review address.
    QVERIFY(!ReviewLinkAvailable());
    QCOMPARE(commands, (std::vector<int>{49160, 49162, 49161, 49157, 102, 49159}));
    // Buttons are 30 wide on a 38-pixel step, so button i starts at x = 8 + 38i, for example 198
    // for the sixth. The group is 38 × 6 + 8 = 236 wide at x 970 − 236 = 734, 12 down.
    for (int i = 0; i < 6; ++i) QCOMPARE(buttons[i]->geometry(), QRect(8 + 38 * i, 0, 30, 30));
    QCOMPARE(bar->Buttons()->geometry(), QRect(970 - (38 * 6 + 8), 12, 38 * 6 + 8, 30));
    QCOMPARE(buttons[4]->toolTip(), QStringLiteral("Show/Hide local drives."));
    QCOMPARE(buttons[3]->toolTip(), QStringLiteral("Search for newly connected device (F5)"));
    QCOMPARE(buttons[1]->toolTip(), QStringLiteral("Open scan... (Ctrl+Shift+O)"));
    QCOMPARE(buttons[2]->toolTip(), QStringLiteral("Create disk image..."));
    frame.resize(800, 600);
    uitest::Settle();
    // The group stays flush right: its right edge is 799 at a width of 800.
    QCOMPARE(bar->Buttons()->geometry().right(), 799);

    LinkCatcher catcher;
    // "More": the menu's third item opens the help page's section on
    // updates while the update address is a placeholder.
    QTimer::singleShot(50, [] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu);
      QCOMPARE(menu->actions().size(), 4);
      QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Online help"));
      menu->actions()[2]->trigger();
      menu->close();
    });
    buttons[5]->click();
    QCOMPARE(catcher.links, QStringList{HelpPageLink(QStringLiteral("updates"))});
  }

  // The configured addresses are placeholders: help, contact, update and
  // product page open the help page made from the README, at the section
  // that stands for each.
  void placeholderLinksOpenTheHelpPage() {
    QVERIFY(IsPlaceholderLink(QString::fromStdWString(GetConfig().HelpPageUrl())));
    QVERIFY(IsPlaceholderLink(QStringLiteral("https://example/")));
    QVERIFY(!IsPlaceholderLink(QStringLiteral("https://quillmark.org/help/")));
    QVERIFY(!IsPlaceholderLink(QStringLiteral("https://example.org/")));
    const QUrl page(HelpPageLink());
    QVERIFY2(page.isLocalFile(), qPrintable(page.toString()));
    QFile file(page.toLocalFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray html = file.readAll();
    QVERIFY(html.contains("<title>Quillmark Memory Card Recovery</title>"));
    // Indexed by item − 1: items 1 and 4 land at the top of the page, item 2 on
    // reporting-a-problem and item 3 on updates.
    const QStringList sections{QString(), "reporting-a-problem", "updates", QString()};
    for (int item = 1; item <= 4; ++item) {
      const QUrl link(MoreMenuLink(item));
      QCOMPARE(link.toLocalFile(), page.toLocalFile());
      QCOMPARE(link.fragment(), sections[item - 1]);
      // Each non-empty fragment must match an id in the page, or the link would open at the top.
      if (!link.fragment().isEmpty()) QVERIFY(html.contains(QStringLiteral("id=\"%1\"").arg(link.fragment()).toUtf8()));
    }
  }

  void wizardButtonsSitAtTheBottomRight() {
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    CCardFileBrowserPage* page = PushBrowser(frame, false);
    WizardButton* next = page->WizardButtons()->Next();
    WizardButton* back = page->WizardButtons()->Back();
    // The browser keeps them in its file list's pane, centred in its bottom
    // 40 pixels.
    const auto inPage = [page](QWidget* w) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); };
    // Next sits at x 970 − 103 − 8 = 859 and y 680 − 35 = 645; Back sits at 970 − 206 − 22 = 742,
    // so its right edge at 845 leaves 14 pixels before Next.
    QCOMPARE(inPage(next), QRect(970 - 103 - 8, 680 - 35, 103, 29));
    QCOMPARE(inPage(back), QRect(970 - 2 * 103 - 22, 680 - 35, 103, 29));
    QCOMPARE(next->text(), QStringLiteral("Recover"));
    QCOMPARE(back->toolTip(), QStringLiteral("Back to the previous step."));
    frame.resize(700, 500);
    uitest::Settle();
    QCOMPARE(page->geometry(), frame.rect());
    // The offset from the right follows the width: 103 + 8 = 111 at any size.
    QCOMPARE(inPage(next).topLeft(), QPoint(700 - 111, 500 - 35));
  }

  void backWithoutResultsAsksNothing() {
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    QWidget* home = frame.Controller()->TopPage();
    CCardFileBrowserPage* page = PushBrowser(frame, false);
    QVERIFY(!home->isVisible());
    QPointer<QWidget> gone(page);
    // Answering No would block leaving, so an empty Texts list proves that no question was asked.
    uitest::MessageBoxAnswerer answers(QMessageBox::No);
    page->WizardButtons()->Back()->click();
    uitest::Settle();
    QVERIFY(answers.Texts().isEmpty());
    QCOMPARE(frame.Controller()->PageCount(), 1);
    QVERIFY(home->isVisible());
    QCOMPARE(home->geometry(), frame.rect());
    QVERIFY(gone.isNull());
  }

  void backWithResultsAsksFirst() {
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    CDiskListCtrl* homeList = frame.HomePage()->List();
    CCardFileBrowserPage* page = PushBrowser(frame, true);
    uitest::MessageBoxAnswerer answers(QMessageBox::No);
    page->WizardButtons()->Back()->click();
    uitest::Settle();
    QCOMPARE(answers.Texts(), QStringList{UiText(190)});
    QCOMPARE(answers.Texts()[0],
             QStringLiteral("Are you sure you want to leave this interface? You'll need to do the scan again. "));
    QCOMPARE(answers.Captions(), QStringList{QStringLiteral("Quillmark Memory Card Recovery")});
    // No is the default button, so pressing Enter on the question keeps the results.
    QCOMPARE(answers.Defaults(), QList<QMessageBox::StandardButton>{QMessageBox::No});
    QCOMPARE(frame.Controller()->TopPage(), page);
    QVERIFY(page->isVisible());

    answers.SetAnswer(QMessageBox::Yes);
    page->WizardButtons()->Back()->click();
    uitest::Settle();
    QCOMPARE(frame.Controller()->PageCount(), 1);
    // The home page comes back as it was.
    QCOMPARE(frame.HomePage()->List(), homeList);
    QVERIFY(frame.HomePage()->isVisible());
  }

  void closingWithResultsAsksFirst() {
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    PushBrowser(frame, true);
    uitest::MessageBoxAnswerer answers(QMessageBox::No);
    // close() returns false when the question is answered No; after Yes it closes, with the
    // question asked once per attempt, two in all.
    QVERIFY(!frame.close());
    QVERIFY(frame.isVisible());
    QCOMPARE(answers.Texts().size(), 1);
    answers.SetAnswer(QMessageBox::Yes);
    QVERIFY(frame.close());
    QCOMPARE(answers.Texts().size(), 2);
  }

  void returnHomeDropsEveryPageAbove() {
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    QPointer<QWidget> first(PushBrowser(frame, true));
    QPointer<QWidget> second(PushBrowser(frame, true));
    QVERIFY(!first->isVisible());
    // No answerer is installed here, so a question box would block; ReturnHome must drop both
    // pages with results without asking.
    frame.Controller()->ReturnHome();
    uitest::Settle();
    QCOMPARE(frame.Controller()->PageCount(), 1);
    QVERIFY(first.isNull() && second.isNull());
    QVERIFY(frame.HomePage()->isVisible());
  }

  void closingThePromptGivesItsSpaceToTheList() {
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    uitest::Settle();
    CCardPartiPage* home = frame.HomePage();
    CMsgPromptWnd* prompt = home->Prompt();
    QVERIFY(prompt);
    QCOMPARE(prompt->Text(), QStringLiteral("Please scan the card/drive you want to recover."));
    // Noted before closing: the list moves up to exactly this y, and its bottom stays 8 pixels
    // above the page's bottom.
    const int promptTop = prompt->y();
    QVERIFY(home->List()->y() > prompt->geometry().bottom());
    prompt->CloseButton()->click();
    uitest::Settle();
    QVERIFY(!home->Prompt());
    QCOMPARE(home->List()->y(), promptTop);
    QCOMPARE(home->List()->geometry().bottom(), home->height() - 8);
  }

  // While a progress panel runs the pages take no input and the window
  // does not close; minimising parks the panel until the window is back.
  void progressPanelIsParkedWhileMinimised() {
    CCardMainFrame frame(QStringLiteral("c"), nullptr, NoDisks());
    frame.show();
    uitest::Settle();
    {
      // The session lives only in this block; destroying it ends the progress run, which the
      // checks after the block rely on.
      CScanProgressSession session(&frame);
      CIntelligentSearchingDialog* panel = session.ScanPanel();
      QVERIFY(panel->isVisible());
      QVERIFY(!frame.HomePage()->isEnabled());
      QVERIFY(!frame.close());
      frame.setWindowState(Qt::WindowMinimized);
      QVERIFY(!panel->isVisible());
      // While minimised the frame holds the hidden panel; restoring shows it again, and the pages
      // stay disabled until the session ends.
      QCOMPARE(frame.ParkedProgress(), panel);
      frame.setWindowState(Qt::WindowNoState);
      QVERIFY(panel->isVisible());
      QVERIFY(!frame.HomePage()->isEnabled());
    }
    QVERIFY(frame.HomePage()->isEnabled());
    QVERIFY(!frame.ParkedProgress());
    QVERIFY(!frame.ProgressRunning());
  }
};

QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
