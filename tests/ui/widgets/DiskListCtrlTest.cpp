// The list control over a model of its own: cell texts by column kind,
// sorting with group rows and folders, keys, mouse, header and empty list.
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "UiTestSupport.h"
#include "ui/widgets/ColumnHeadCtrl.h"
#include "ui/widgets/DiskListCtrl.h"
#include "ui/widgets/IListModel.h"
#include "ui/widgets/SizeText.h"
#include "ui/widgets/UiStyle.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/CellLines.h"

namespace {

// One model row. The defaults give a plain row of size 0 that is neither a group nor a folder,
// check 0, number -1, time 0, custom 0 and no options.
struct Row {
  Row(QString name, uint64_t size = 0, bool group = false, bool folder = false, int check = 0, int number = -1,
      int64_t time = 0, int custom = 0, QString options = {})
      : name(std::move(name)), size(size), group(group), folder(folder), check(check), number(number), time(time),
        custom(custom), options(std::move(options)) {}

  QString name;
  uint64_t size;
  bool group;
  bool folder;
  int check;
  int number;
  int64_t time;
  int custom;
  QString options;
};

// Columns: 0 name (text), 1 size, 2 number, 3 time, 4 custom, 5 options,
// 6 button.
class TableModel : public IListModel {
public:
  std::vector<Row> rows;
  // Every SetCheckState call is appended here in order as (row, state), so tests can assert each
  // write the list made, not just the final state.
  std::vector<std::pair<int, int>> checkWrites;

  int GetCount() const override { return static_cast<int>(rows.size()); }
  bool IsGroupRow(int r) const override { return rows[r].group; }
  bool IsFolder(int r) const override { return rows[r].folder; }
  // Columns 0 to 4 all return the name, so sorting or tooltips on the text column use it.
  QString GetText(int r, int c) const override {
    if (c == 5) return rows[r].options;
    if (c == 6) return QStringLiteral("GO");
    return rows[r].name;
  }
  // The column index is ignored, so any size, number, time or custom column reads the same field
  // of the row.
  uint64_t GetSize(int r, int) const override { return rows[r].size; }
  int GetNumber(int r, int) const override { return rows[r].number; }
  void SetNumber(int r, int, int value) override { rows[r].number = value; }
  int64_t GetTime(int r, int) const override { return rows[r].time; }
  int GetCustomValue(int r, int) const override { return rows[r].custom; }
  int GetCheckState(int r) const override { return rows[r].check; }
  void SetCheckState(int r, int state) override {
    checkWrites.emplace_back(r, state);
    rows[r].check = state;
  }
};

// Builds the seven columns in the order of the TableModel comment, applies the options, then sizes
// and shows the list and settles it before returning.
std::unique_ptr<CDiskListCtrl> MakeList(TableModel* model, bool checkBoxes = false) {
  auto list = std::make_unique<CDiskListCtrl>(nullptr, model, QString(), 7);
  list->AddColumn(QStringLiteral("Name"), LIST_COLUMN_TEXT, 150);
  list->AddColumn(QStringLiteral("Size"), LIST_COLUMN_SIZE, 90);
  list->AddColumn(QStringLiteral("Number"), LIST_COLUMN_NUMBER, 60);
  list->AddColumn(QStringLiteral("Time"), LIST_COLUMN_TIME, 150);
  list->AddColumn(QStringLiteral("Custom"), LIST_COLUMN_CUSTOM, 60);
  list->AddColumn(QStringLiteral("Options"), LIST_COLUMN_OPTIONS, 160);
  list->AddColumn(QStringLiteral("Go"), LIST_COLUMN_BUTTON, 120);
  list->SetCheckBoxes(checkBoxes);
  list->SetRowHeight(32);
  list->SetModel(model);
  // With 32-pixel rows, a 300-pixel-high list shows fewer than ten rows, so the 30-row key test
  // has room to scroll.
  list->resize(800, 300);
  list->show();
  uitest::Settle();
  return list;
}

// DisplayOrder holds model row indices in on-screen order; this maps them to names so a whole
// ordering can be compared at once.
std::vector<QString> Shown(const CDiskListCtrl& list, const TableModel& model) {
  std::vector<QString> names;
  for (int row : list.DisplayOrder()) names.push_back(model.rows[row].name);
  return names;
}

}  // namespace

class DiskListCtrlTest : public QObject {
  Q_OBJECT

private slots:
  void sizeText_data() {
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    // 1000-based, one decimal, as the command line writes them.
    QTest::newRow("zero") << quint64(0) << "0 bytes";
    QTest::newRow("78") << quint64(78) << "78 bytes";
    QTest::newRow("999") << quint64(999) << "999 bytes";
    QTest::newRow("1000") << quint64(1000) << "1.0 KB";
    // 999950 bytes is 999.95 KB, which one decimal would round to 1000.0 KB, so the text moves up
    // a unit to 1.0 MB.
    QTest::newRow("rounds up a unit") << quint64(999950) << "1.0 MB";
    // 66060288 / 1,000,000 = 66.06, shown with one decimal as 66.1.
    QTest::newRow("volume") << quint64(66060288) << "66.1 MB";
    QTest::newRow("card") << quint64(4000000000) << "4.0 GB";
    QTest::newRow("TB") << quint64(2500000000000) << "2.5 TB";
  }
  void sizeText() {
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(SizeText(bytes), text);
  }

  void cellTextsFollowTheColumnKind() {
    TableModel model;
    // Row a: size 12940000 → 12.94 → "12.9 MB", number 42, time 0, custom 7. Row b carries a real
    // time in seconds since the epoch.
    model.rows = {{"a", 12940000, false, false, 0, 42, 0, 7, "x"}, {"b", 0, false, false, 0, -1, 1700000000, 0, ""}};
    auto list = MakeList(&model);
    list->SetColumnFormat(4, [](int v) { return QStringLiteral("#%1").arg(v); }, {});
    QCOMPARE(list->CellText(0, 1), QStringLiteral("12.9 MB"));
    QCOMPARE(list->CellText(0, 2), QStringLiteral("42"));
    // A time of 0 gives an empty cell rather than the 1970 date.
    QCOMPARE(list->CellText(0, 3), QString());  // no time
    QCOMPARE(list->CellText(1, 3),
             QDateTime::fromSecsSinceEpoch(1700000000).toLocalTime().toString("yyyy-MM-dd HH:mm:ss"));
    QCOMPARE(list->CellText(0, 4), QStringLiteral("#7"));
  }

  // Group rows keep their places; the rows between them sort among
  // themselves, stably, both ways.
  void sortingKeepsGroupRowsInPlace() {
    TableModel model;
    model.rows = {{"disk A", 900, true}, {"a1", 30}, {"a2", 10}, {"a3", 20}, {"a4", 10},
                  {"disk B", 100, true}, {"b1", 5},  {"b2", 1}};
    auto list = MakeList(&model);
    QVERIFY(list->SortColumn() < 0);
    list->SortByColumn(1);
    // Sizes a1..a4 are 30, 10, 20, 10. Ascending gives a2(10), a4(10), a3(20), a1(30); a2 stays
    // before a4 because the tie keeps model order. Group rows stay at positions 0 and 5.
    QCOMPARE(Shown(*list, model),
             (std::vector<QString>{"disk A", "a2", "a4", "a3", "a1", "disk B", "b2", "b1"}));
    // Sorting the same column again flips the direction.
    list->SortByColumn(1);
    QVERIFY(!list->SortAscending());
    // Descending still keeps the tie in model order, a2 before a4, rather than reversing it.
    QCOMPARE(Shown(*list, model),
             (std::vector<QString>{"disk A", "a1", "a3", "a2", "a4", "disk B", "b1", "b2"}));
    // Another column starts ascending; text compares without case.
    model.rows[2].name = "A0";
    list->SortByColumn(0);
    QVERIFY(list->SortAscending());
    QCOMPARE(Shown(*list, model),
             (std::vector<QString>{"disk A", "A0", "a1", "a3", "a4", "disk B", "b1", "b2"}));
    // A button column does not sort.
    list->SortByColumn(6);
    // The sort stays on column 0, still ascending.
    QCOMPARE(list->SortColumn(), 0);
  }

  void foldersComeFirst() {
    TableModel model;
    model.rows = {{"zeta.txt", 1}, {"Beta", 0, false, true}, {"alpha.jpg", 3}, {"Alpha", 0, false, true}};
    auto list = MakeList(&model);
    list->SetFoldersFirst(true);
    list->SortByColumn(0);
    // Folders stay ahead of files in both directions; only the order inside each kind reverses.
    // Alpha and alpha.jpg sort as their own names, without case.
    QCOMPARE(Shown(*list, model), (std::vector<QString>{"Alpha", "Beta", "alpha.jpg", "zeta.txt"}));
    list->SortByColumn(0);
    QCOMPARE(Shown(*list, model), (std::vector<QString>{"Beta", "Alpha", "zeta.txt", "alpha.jpg"}));
  }

  void keysMoveSelectionAndSendNotifications() {
    TableModel model;
    // Sizes run 30 down to 1, so model row i has size 30 − i.
    for (int i = 0; i < 30; ++i) model.rows.push_back({QStringLiteral("r%1").arg(i), uint64_t(30 - i)});
    auto list = MakeList(&model, true);
    // Ascending size puts r29 (size 1) first on screen and r0 (size 30) last.
    list->SortByColumn(1);  // display order r29 .. r0
    QSignalSpy selection(list.get(), &CDiskListCtrl::selectionChanged);
    QSignalSpy open(list.get(), &CDiskListCtrl::itemOpen);
    QSignalSpy up(list.get(), &CDiskListCtrl::goUp);
    QTest::keyClick(list.get(), Qt::Key_Down);
    // With nothing selected, Down selects the first row shown, r29. SelectedRow reports the model
    // row, not the screen position.
    QCOMPARE(list->SelectedRow(), 29);
    QTest::keyClick(list.get(), Qt::Key_Down);
    QCOMPARE(list->SelectedRow(), 28);
    QTest::keyClick(list.get(), Qt::Key_Up);
    QCOMPARE(list->SelectedRow(), 29);
    // Down, Down and Up each changed the selection once, giving three signals.
    QCOMPARE(selection.count(), 3);
    QCOMPARE(selection.last().at(0).toInt(), 7);

    QTest::keyClick(list.get(), Qt::Key_Space);
    QTest::keyClick(list.get(), Qt::Key_Space);
    // Each Space toggles the selected row and is recorded: 0 → 1, then 1 → 0.
    QCOMPARE(model.checkWrites, (std::vector<std::pair<int, int>>{{29, 1}, {29, 0}}));
    model.rows[29].check = 2;  // partly ticked: Space clears it
    QTest::keyClick(list.get(), Qt::Key_Space);
    // A partly ticked row (state 2) goes to 0, not to 1.
    QCOMPARE(model.rows[29].check, 0);

    QTest::keyClick(list.get(), Qt::Key_Return);
    QCOMPARE(open.count(), 1);
    // itemOpen's second argument is the model row that was opened.
    QCOMPARE(open.at(0).at(1).toInt(), 29);
    QTest::keyClick(list.get(), Qt::Key_Backspace);
    QCOMPARE(up.count(), 1);

    QScrollBar* bar = list->verticalScrollBar();
    QTest::keyClick(list.get(), Qt::Key_End);
    QCOMPARE(bar->value(), bar->maximum());
    QTest::keyClick(list.get(), Qt::Key_PageUp);
    // From the bottom, PageUp moves exactly one page step.
    QCOMPARE(bar->value(), bar->maximum() - bar->pageStep());
    QTest::keyClick(list.get(), Qt::Key_Home);
    QCOMPARE(bar->value(), 0);
    // Selecting a row scrolls it fully into view.
    list->SelectRow(0);
    const QRect row = list->RowRect(0);
    QVERIFY(row.top() >= 0 && row.bottom() < list->viewport()->height());
  }

  void mouseOnButtonsBoxesAndRows() {
    TableModel model;
    // Row "one" has number 0b10, so box 1 starts ticked and box 0 unticked. Its options text holds
    // two tab-ended labels, which give two boxes.
    model.rows = {{"group", 0, true}, {"one", 1, false, false, 0, 0b10, 0, 0, "Read\tWrite\t"}, {"two", 2}};
    auto list = MakeList(&model, true);
    QWidget* area = list->viewport();
    QSignalSpy action(list.get(), &CDiskListCtrl::rowAction);
    QSignalSpy dbl(list.get(), &CDiskListCtrl::itemDoubleClicked);
    QSignalSpy context(list.get(), &CDiskListCtrl::itemContext);

    // A click on row 2's button emits rowAction with row 2 and also selects that row.
    QTest::mouseClick(area, Qt::LeftButton, {}, list->ButtonRect(2, 6).center());
    QCOMPARE(action.count(), 1);
    QCOMPARE(action.at(0).at(1).toInt(), 2);
    QCOMPARE(list->SelectedRow(), 2);

    // Group rows carry no box; a click on a box ticks it.
    QVERIFY(list->CheckBoxRect(0).isNull());
    QTest::mouseClick(area, Qt::LeftButton, {}, list->CheckBoxRect(1).center());
    QCOMPARE(model.rows[1].check, 1);
    QCOMPARE(list->SelectedRow(), 1);

    // Option boxes: bit n of the number is box n.
    const std::vector<QRect> boxes = list->OptionBoxRects(1, 5);
    QCOMPARE(boxes.size(), size_t(2));
    QTest::mouseClick(area, Qt::LeftButton, {}, boxes[0].center());
    // Box 0 sets bit 0: 0b10 → 0b11.
    QCOMPARE(model.rows[1].number, 0b11);
    QTest::mouseClick(area, Qt::LeftButton, {}, boxes[1].center());
    // Box 1 clears bit 1: 0b11 → 0b01.
    QCOMPARE(model.rows[1].number, 0b01);

    // The double-click lands in row 2's name cell, 40 pixels right of the cell centre.
    QTest::mouseDClick(area, Qt::LeftButton, {}, list->CellRect(2, 0).center() + QPoint(40, 0));
    QCOMPARE(dbl.count(), 1);
    QCOMPARE(dbl.at(0).at(1).toInt(), 2);
    // A double-click on a box is two clicks on it, not an open.
    QTest::mouseDClick(area, Qt::LeftButton, {}, list->CheckBoxRect(2).center());
    QCOMPARE(dbl.count(), 1);

    // A right-button press selects the row under the cursor before itemContext reports it.
    QTest::mousePress(area, Qt::RightButton, {}, list->CellRect(1, 2).center());
    QCOMPARE(list->SelectedRow(), 1);
    QCOMPARE(context.count(), 1);
    QCOMPARE(context.at(0).at(1).toInt(), 1);
  }

  void headerHidesAndResizesColumns() {
    TableModel model;
    model.rows = {{"a", 1}};
    auto list = MakeList(&model);
    QMenu menu;
    list->Header()->FillColumnMenu(&menu);
    const QList<QAction*> actions = menu.actions();
    // One menu action per column, seven in all. The first column's action is checked but disabled,
    // because that column cannot be hidden.
    QCOMPARE(actions.size(), 7);
    QVERIFY(actions[0]->isChecked() && !actions[0]->isEnabled());
    QVERIFY(actions[2]->isChecked() && actions[2]->isEnabled());
    list->SetColumnHidden(2, true);
    list->SetColumnHidden(0, true);  // the first column always shows
    QVERIFY(list->IsColumnHidden(2));
    QVERIFY(!list->IsColumnHidden(0));
    // A hidden column has no cell rectangle.
    QVERIFY(list->CellRect(0, 2).isNull());
    menu.clear();
    list->Header()->FillColumnMenu(&menu);
    QVERIFY(!menu.actions()[2]->isChecked());

    // The sideways range follows the shown columns.
    list->resize(500, 300);
    uitest::Settle();
    // Size and time columns are as wide as their texts need (fits below).
    int shown = 0;
    for (int column = 0; column < list->ColumnCount(); ++column) {
      if (column != 2) shown += list->Header()->sectionSize(column);
    }
    // The horizontal range is the total width of the shown sections minus the viewport width; the
    // hidden column 2 adds nothing.
    QCOMPARE(list->horizontalScrollBar()->maximum(), shown - list->viewport()->width());
    list->Header()->resizeSection(1, 5);
    // A request for 5 pixels leaves the size section at 30.
    QCOMPARE(list->Header()->sectionSize(1), 30);
  }

  // Whatever the desktop's font, size and time columns show their widest
  // texts in full at the widths they start with, and every title fits its
  // header; given pixel counts do not cut them.
  void sizeAndTimeTextsFitTheirColumns() {
    TableModel model;
    // The widest texts SizeText and the time column write.
    for (uint64_t bytes : {uint64_t(1023), uint64_t(9999) << 10, uint64_t(99999) << 10, uint64_t(999) << 20,
                           uint64_t(1023) << 30, uint64_t(1023) << 40, uint64_t(1500) << 40}) {
      model.rows.push_back({QStringLiteral("f"), bytes});
    }
    // This date and time is the longest time text tested; the second row tests another.
    model.rows[0].time = QDateTime(QDate(2088, 8, 28), QTime(20, 58, 58)).toSecsSinceEpoch();
    model.rows[1].time = QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59)).toSecsSinceEpoch();
    auto list = std::make_unique<CDiskListCtrl>(nullptr, &model, QString(), 7);
    list->AddColumn(QStringLiteral("Name"), LIST_COLUMN_TEXT, 100);
    // The size, time and custom columns ask for only 20 pixels; the test expects them widened to
    // fit. The number column keeps its 60.
    list->AddColumn(QStringLiteral("Size"), LIST_COLUMN_SIZE, 20);
    list->AddColumn(QStringLiteral("#"), LIST_COLUMN_NUMBER, 60);
    list->AddColumn(QStringLiteral("Modification Time"), LIST_COLUMN_TIME, 20);
    list->AddColumn(QStringLiteral("Files Count"), LIST_COLUMN_CUSTOM, 20);
    list->SetModel(&model);
    list->resize(900, 300);
    list->show();
    uitest::Settle();
    const QFontMetrics cells(TahomaFont(13));
    for (int row = 0; row < model.GetCount(); ++row) {
      for (int column : {1, 3}) {
        QVERIFY2(list->CellTextFits(row, column), qPrintable(list->CellText(row, column)));
        // The width check uses Tahoma at 13, the font the cells are measured with, against the
        // cell's text rectangle.
        QVERIFY(cells.horizontalAdvance(list->CellText(row, column)) <= list->TextRect(row, column).width());
      }
    }
    QCOMPARE(list->Header()->sectionSize(2), 60);
    const QFontMetrics titles(list->Header()->font());
    for (int column = 0; column < list->ColumnCount(); ++column) {
      // Each title plus 26 pixels of margin must fit inside its header section.
      QVERIFY(titles.horizontalAdvance(list->Column(column).title) + 26 <= list->Header()->sectionSize(column));
    }
  }

  // A cut cell offers its whole text as a tooltip, unless the model has a
  // tooltip of its own for it; in rows tall enough a text takes two lines.
  void cutCellsShowTheirTextAsATooltip() {
    struct TipModel : TableModel {
      // Only row 2, column 0 has a tooltip of its own; every other cell returns an empty string.
      QString GetToolTip(int r, int c) const override { return r == 2 && c == 0 ? QStringLiteral("own") : QString(); }
    } model;
    // Sixty w's overflow the 150-pixel name column. Row 3 holds a name and a location on two
    // lines.
    model.rows = {{"short"}, {QString(60, QLatin1Char('w'))}, {"tipped"}, {"two words\n/media/user/CARD"}};
    auto list = MakeList(&model);
    const auto at = [&](int row) { return list->CellRect(row, 0).center(); };
    // A text that fits, with no tooltip of its own, shows no tooltip.
    QCOMPARE(list->ToolTipAt(at(0)), QString());
    QVERIFY(!list->CellTextFits(1, 0));
    QCOMPARE(list->ToolTipAt(at(1)), model.rows[1].name);
    // Row 2's own tooltip is shown instead of its text.
    QCOMPARE(list->ToolTipAt(at(2)), QStringLiteral("own"));
    // Rows of 32 pixels hold two lines: the name and its location fit.
    QVERIFY(list->CellTextFits(3, 0));
    list->SetRowHeight(20);
    // At 20 pixels only one line fits, so row 3 becomes cut and offers its whole text as its
    // tooltip.
    QVERIFY(!list->CellTextFits(3, 0));
    QCOMPARE(list->ToolTipAt(list->CellRect(3, 0).center()), model.rows[3].name);
    QVERIFY(!list->grab().isNull());
  }

  void cellLinesWrapAndCut_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");  // width in "M"s
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("complete");
    QTest::newRow("fits") << "MM MM" << 10 << 2 << QStringList{"MM MM"} << true;
    // "MMMM MMMM" is 9 Ms wide, more than 6, so the blank between the words becomes a line break.
    QTest::newRow("wraps at the blank") << "MMMM MMMM" << 6 << 2 << QStringList{"MMMM", "MMMM"} << true;
    QTest::newRow("own line breaks") << "MM\nMM" << 10 << 2 << QStringList{"MM", "MM"} << true;
    QTest::newRow("no blank: cut where it stops fitting")
        << "MMMMMMMM" << 5 << 2 << QStringList{"MMMMM", "MMM"} << true;
    // With only one line, the line break becomes a blank; "MM MM" is 5 Ms wide and fits in 10.
    QTest::newRow("one line: the rest joins it") << "MM\nMM" << 10 << 1 << QStringList{"MM MM"} << true;
    // Joined, the text is 9 Ms wide, more than 6, so the single line is cut. The expected list is
    // empty because only the ellipsis ending is checked.
    QTest::newRow("one line: the rest ends in an ellipsis") << "MMMM\nMMMM" << 6 << 1 << QStringList{} << false;
    // The first line holds one word. The two words left do not fit on the last line, so it is cut.
    QTest::newRow("lines run out") << "MMMM MMMM MMMM" << 6 << 2 << QStringList{"MMMM"} << false;
  }
  void cellLinesWrapAndCut() {
    QFETCH(QString, text);
    QFETCH(int, columns);
    QFETCH(int, maxLines);
    QFETCH(QStringList, lines);
    QFETCH(bool, complete);
    const QFont font = TahomaFont(13);
    // The available width is the pixel width of columns letters M in the cell font.
    const int width = TextWidth(font, QString(columns, QLatin1Char('M')));
    const CellLines laid = LayOutCellLines(font, text, width, maxLines);
    QCOMPARE(laid.complete, complete);
    QVERIFY(laid.lines.size() <= maxLines);
    for (const QString& line : laid.lines) QVERIFY(TextWidth(font, line) <= width);
    // Cut layouts end in an ellipsis; the lines before it are as expected.
    if (!complete) QVERIFY(laid.lines.last().endsWith(QChar(0x2026)));
    // Only the expected leading lines are compared, so the cut last line is checked only for its
    // ellipsis.
    QCOMPARE(laid.lines.mid(0, lines.size()), lines);
  }

  void selectionIgnoresRepeatsAndRowsOutOfRange() {
    TableModel model;
    model.rows = {{"a"}, {"b"}};
    auto list = MakeList(&model);
    QSignalSpy selection(list.get(), &CDiskListCtrl::selectionChanged);
    list->SelectRow(1);
    list->SelectRow(1);
    list->SelectRow(2);
    list->SelectRow(-1);
    // Of the four calls, only the first SelectRow(1) changed the selection. The repeat, row 2 (one
    // past the last) and −1 emit nothing.
    QCOMPARE(selection.count(), 1);
    // A new model clears the selection.
    list->SetModel(&model);
    QCOMPARE(list->SelectedRow(), -1);
  }

  void emptyListText() {
    TableModel model;
    auto list = MakeList(&model);
    // With no rows, the list shows the default text, UiText(374), until SetEmptyText replaces it.
    QCOMPARE(list->EmptyText(), UiText(374));
    QCOMPARE(UiText(374), QStringLiteral("No item to display."));
    list->SetEmptyText(QStringLiteral("Nothing here"));
    QCOMPARE(list->EmptyText(), QStringLiteral("Nothing here"));
    QVERIFY(!list->grab().isNull());
  }
};

QTEST_MAIN(DiskListCtrlTest)
#include "DiskListCtrlTest.moc"
