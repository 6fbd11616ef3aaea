// The search dialog: panels that open and close under their boxes, the
// date panel's choices, the location list, and a search with no match.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "BrowserTestTree.h"
#include "UiTestSupport.h"
#include "fs/FileNode.h"
#include "fs/FileTime.h"
#include "scan/SearchCriteria.h"
#include "ui/browser/SearchFileDlg.h"
#include "ui/browser/SearchFilePanels.h"
#include "ui/widgets/UiText.h"

class SearchDialogTest : public QObject {
  Q_OBJECT

  std::unique_ptr<CFileSystemNode> root_;
  CFileSystemNode* fs_ = nullptr;
  CFileNode* deep_ = nullptr;

private slots:
  // QTest calls init before each test function, so every test gets a fresh tree: root, then DCIM,
  // then 100CANON holding IMG_0001.JPG of 100 bytes. root_ owns the tree.
  void init() {
    root_.reset(browsertest::NewTree(&fs_));
    CFileNode* dcim = browsertest::AddNode(fs_, L"DCIM", 0, ATTR_DIRECTORY);
    deep_ = browsertest::AddNode(dcim, L"100CANON", 0, ATTR_DIRECTORY);
    browsertest::AddNode(deep_, L"IMG_0001.JPG", 100);
  }

  void panelsOpenAndCloseUnderTheirBoxes() {
    std::vector<CFileNode*> results;
    // The dialog is opened on deep_ as the current folder, with root_ as the whole tree.
    CSearchFileDlg dialog(nullptr, deep_, root_.get(), &results);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Search files"));
    for (int i = 0; i < CSearchFileDlg::kPanelCount; ++i) {
      // At the start only panels 0, 1, 3, 5, 7 and 9 are open, both by the dialog's own flag and
      // by the widget's visibility.
      const bool open = i == 0 || i == 1 || i == 3 || i == 5 || i == 7 || i == 9;
      QCOMPARE(dialog.IsShown(i), open);
      QCOMPARE(dialog.PanelAt(i)->isVisible(), open);
    }
    const int height = dialog.height();
    dialog.CheckPanel(CSearchFileDlg::kCheckDate)->Box()->setChecked(true);
    // Ticking the date box opens the date panel, and the dialog grows by exactly the panel's
    // height.
    QCOMPARE(dialog.height(), height + dialog.DatePanel()->height());
    QVERIFY(dialog.DatePanel()->isVisible());
    // geometry().bottom() is y + height - 1, so +1 puts each panel right under the one above it:
    // first the date box, then the date panel, then the size box.
    QCOMPARE(dialog.DatePanel()->y(), dialog.PanelAt(CSearchFileDlg::kCheckDate)->geometry().bottom() + 1);
    QCOMPARE(dialog.PanelAt(CSearchFileDlg::kCheckSize)->y(), dialog.DatePanel()->geometry().bottom() + 1);
    dialog.CheckPanel(CSearchFileDlg::kCheckDate)->Box()->setChecked(false);
    QCOMPARE(dialog.height(), height);
  }

  void dateChoicesEnableTheirOwnControls() {
    std::vector<CFileNode*> results;
    CSearchFileDlg dialog(nullptr, deep_, root_.get(), &results);
    CSearchFileDateDlg* date = dialog.DatePanel();
    auto enabled = [date] {
      QList<bool> on;
      for (QWidget* w : date->ChoiceControls()) on << w->isEnabled();
      return on;
    };
    // The months choice is on by default, which enables the first two controls. The range controls
    // are indices 4 to 7.
    QCOMPARE(enabled(), (QList<bool>{true, true, false, false, false, false, false, false}));
    date->RangeChoice()->setChecked(true);
    QCOMPARE(enabled(), (QList<bool>{false, false, false, false, true, true, true, true}));
    date->MonthsChoice()->setChecked(true);
    QCOMPARE(enabled(), (QList<bool>{true, true, false, false, false, false, false, false}));
    QCOMPARE(date->TimeKind()->count(), 3);
    uint64_t from = 0;
    uint64_t to = 0;
    // With the months choice, the span returned for this time is exactly kFileTimeMonth.
    date->Range(1000ull * kFileTimeMonth, &from, &to);
    QCOMPARE(to - from, kFileTimeMonth);
    // A range starts at midnight of its first day.
    date->RangeChoice()->setChecked(true);
    date->Range(0, &from, &to);
    const QDate today = QDate::currentDate();
    // With the range choice, the start is today at 00:00:00.0 in file time.
    QCOMPARE(from, FileTimeFromCalendar(today.year(), today.month(), today.day(), 0, 0, 0, 0));
  }

  void locationsAndTypes() {
    std::vector<CFileNode*> results;
    CSearchFileDlg dialog(nullptr, deep_, root_.get(), &results);
    QComboBox* where = dialog.BasicPanel()->Location();
    // The list holds "(Anywhere)", then the card, then the current folder as a backslash-joined
    // path from the card.
    QCOMPARE(where->count(), 3);
    QCOMPARE(where->itemText(0), QStringLiteral("(Anywhere)"));
    QCOMPARE(where->itemText(1), QStringLiteral("CARD"));
    QCOMPARE(where->itemText(2), QStringLiteral("CARD\\DCIM\\100CANON"));
    QComboBox* types = dialog.TypePanel()->Types();
    QVERIFY(types->count() > 2);
    QCOMPARE(types->itemText(0), QStringLiteral("(All Files)"));
    QCOMPARE(dialog.TypePanel()->Title(), std::wstring(L"*"));
  }

  void noMatchSays201AndCancels() {
    std::vector<CFileNode*> results;
    CSearchFileDlg dialog(nullptr, deep_, root_.get(), &results);
    dialog.BasicPanel()->Name()->setText(QStringLiteral("nothing-like-this"));
    // The answerer must exist before DoSearch so that the box opened during the search is
    // answered.
    uitest::MessageBoxAnswerer answer;
    dialog.DoSearch();
    // Exactly one box was shown, with text 201, and the dialog was rejected with no results.
    QCOMPARE(answer.Texts(), QStringList{UiText(201)});
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(results.empty());

    // "img" matches the only file, IMG_0001.JPG. With AutoSelect on, the match is ticked in full
    // and the title takes the searched name.
    dialog.BasicPanel()->Name()->setText(QStringLiteral("img"));
    dialog.BasicPanel()->AutoSelect()->setChecked(true);
    dialog.DoSearch();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(results.size(), size_t(1));
    QCOMPARE(dialog.TitleText(), std::wstring(L"img"));
    QCOMPARE(int(results[0]->GetRecord()->GetCheckState()), int(CHECK_FULL));
  }
};

QTEST_MAIN(SearchDialogTest)
#include "SearchDialogTest.moc"
