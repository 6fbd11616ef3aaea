/*
 * Builds each search panel at a fixed 330-pixel width with absolute geometry and gives the dialog
 * typed access to its controls. Check-box rows and the button row reach the dialog only through
 * the command signal, each carrying an id. The dialog reads the other panels when OK is pressed.
 * The basic panel keeps its location choices in a vector parallel to its combo, the type panel
 * keeps a mask per entry, and the date panel keeps the controls that each radio choice enables.
 */
#include "ui/browser/SearchFilePanels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

#include "app/Log.h"
#include "app/TextIds.h"
#include "fs/FileNode.h"
#include "fs/FileTime.h"
#include "scan/FileTypeChoices.h"
#include "scan/SearchCriteria.h"
#include "ui/browser/ShellFileInfo.h"
#include "ui/widgets/UiText.h"

namespace {

constexpr int kPanelWidth = 330;
constexpr int kInset = 12;
constexpr int kRow = 26;

QLabel* Label(QWidget* parent, const QString& text, int x, int y, int width) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, width, 22);
  return label;
}

}  // namespace

CSearchPanel::CSearchPanel(QWidget* parent, int height) : QWidget(parent) { resize(kPanelWidth, height); }

CSearchFileBasicDlg::CSearchFileBasicDlg(QWidget* parent, CFileNode* folder, CFileNode* treeRoot)
    : CSearchPanel(parent, 162) {
  const int w = kPanelWidth - 2 * kInset;
  Label(this, QStringLiteral("File Name, part of file name or file mask:"), kInset, 8, w);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("1101"));
  name_->setMaxLength(256);
  name_->setGeometry(kInset, 8 + kRow, w, 24);
  autoSelect_ = new QCheckBox(QStringLiteral("Auto select files"), this);
  autoSelect_->setGeometry(kInset, 8 + 2 * kRow + 4, w, 22);
  Label(this, QStringLiteral("Search location:"), kInset, 8 + 3 * kRow + 2, 110);
  location_ = new QComboBox(this);
  location_->setGeometry(kInset + 110, 8 + 3 * kRow + 2, w - 110, 24);
  auto* caption = Label(this, QStringLiteral("Additional Search Parameters:"), kInset, 8 + 4 * kRow + 10, w);
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);

  // Entry 0 is the whole tree. locations_ and the combo are filled in step, so a combo index is
  // also a vector index.
  locations_.push_back(treeRoot);
  location_->addItem(UiText(qm::text::kAnywhere));
  // Walks up to the folder just below the tree root. For a folder under CARD, with the root above
  // CARD, that folder is CARD.
  CFileNode* top = folder;
  while (top && top->GetParent() && top->GetParent() != treeRoot) top = top->GetParent();
  for (CFileNode* node : {top, folder}) {
    // Skips a missing folder, the tree root that is already listed, and a folder that is its own
    // top-level folder, so no location appears twice.
    if (!node || node == treeRoot || node == locations_.back()) continue;
    locations_.push_back(node);
    location_->addItem(LocationPath(node));
  }
  location_->setCurrentIndex(0);
}

CFileNode* CSearchFileBasicDlg::ChosenLocation() const {
  const int index = location_->currentIndex();
  // No current item gives null, and DoSearch then collects nothing.
  return index >= 0 && index < static_cast<int>(locations_.size()) ? locations_[static_cast<size_t>(index)] : nullptr;
}

QString CSearchFileBasicDlg::LocationPath(const CFileNode* node) {
  QString path = QString::fromWCharArray(node->GetName());
  // Prefixes each ancestor's name with a backslash, top first, leaving out any ancestor named
  // Root.
  for (const CFileNode* up = node->GetParent(); up; up = up->GetParent()) {
    const QString name = QString::fromWCharArray(up->GetName());
    if (name != QLatin1String("Root")) path = name + QLatin1Char('\\') + path;
  }
  return path;
}

CSearchFileCheckDlg::CSearchFileCheckDlg(QWidget* parent, int id, const QString& text) : CSearchPanel(parent, 26) {
  box_ = new QCheckBox(text, this);
  box_->setObjectName(QString::number(id));
  box_->setGeometry(kInset, 2, kPanelWidth - 2 * kInset, 22);
  // Fires on both ticking and unticking, so the dialog flips its flag on each toggle.
  connect(box_, &QCheckBox::toggled, this, [this, id] { emit command(id); });
}

CSearchFileTypeDlg::CSearchFileTypeDlg(QWidget* parent) : CSearchPanel(parent, 34) {
  types_ = new QComboBox(this);
  types_->setObjectName(QStringLiteral("1131"));
  types_->setGeometry(kInset + 20, 4, kPanelWidth - 2 * kInset - 20, 24);
  types_->setIconSize({16, 16});
  types_->setMaxVisibleItems(20);
  int index = 0;
  for (const auto& [key, extensions] : FileTypeChoices()) {
    const bool leading = index < 2;
    // The first two entries drop a prefix from their names and search every file. Later entries
    // search by their extension list.
    const std::wstring name = leading && key.size() >= kFileTypeChoicePrefix ? key.substr(kFileTypeChoicePrefix) : key;
    const std::wstring first = extensions.substr(0, extensions.find(L';'));
    types_->addItem(ShellFileIcon(QStringLiteral("file") + QString::fromStdWString(first), false),
                    QString::fromStdWString(name));
    masks_.push_back(leading ? std::wstring(L"*") : extensions);
    ++index;
  }
  types_->setCurrentIndex(0);
}

std::wstring CSearchFileTypeDlg::Mask() const {
  const int index = types_->currentIndex();
  return index >= 0 && index < static_cast<int>(masks_.size()) ? masks_[static_cast<size_t>(index)] : L"*";
}

std::wstring CSearchFileTypeDlg::Title() const {
  const int index = types_->currentIndex();
  // The first two entries title the results "*", the same as an all-files search.
  if (index < 2) return L"*";
  const std::wstring name = types_->currentText().toStdWString();
  // An over-long name is logged but still returned whole.
  if (name.size() > 1024) LogA(LOG_WARNING, "ext name is too more.");
  return name;
}

CSearchFileDateDlg::CSearchFileDateDlg(QWidget* parent) : CSearchPanel(parent, 146) {
  kind_ = new QComboBox(this);
  kind_->setObjectName(QStringLiteral("1109"));
  kind_->setGeometry(kInset + 20, 4, 150, 24);
  for (int i = 0; i < 3; ++i) kind_->addItem(UiText(qm::text::kModified + i));
  const int x = kInset + 20;
  months_ = new QRadioButton(QStringLiteral("in last"), this);
  months_->setGeometry(x, 4 + kRow + 4, 70, 22);
  monthCount_ = new QSpinBox(this);
  monthCount_->setRange(1, 120);
  monthCount_->setGeometry(x + 74, 4 + kRow + 4, 70, 24);
  Label(this, QStringLiteral("month."), x + 150, 4 + kRow + 4, 60);
  days_ = new QRadioButton(QStringLiteral("in last"), this);
  days_->setGeometry(x, 4 + 2 * kRow + 4, 70, 22);
  dayCount_ = new QSpinBox(this);
  dayCount_->setRange(1, 31);
  dayCount_->setGeometry(x + 74, 4 + 2 * kRow + 4, 70, 24);
  Label(this, QStringLiteral("days."), x + 150, 4 + 2 * kRow + 4, 60);
  range_ = new QRadioButton(QStringLiteral("from"), this);
  range_->setGeometry(x, 4 + 3 * kRow + 4, 60, 22);
  const QDateTime now = QDateTime::currentDateTime();
  fromDate_ = new QDateEdit(now.date(), this);
  fromDate_->setGeometry(x + 74, 4 + 3 * kRow + 4, 110, 24);
  // The range starts at the beginning of its first day.
  fromTime_ = new QTimeEdit(QTime(0, 0), this);
  fromTime_->setGeometry(x + 188, 4 + 3 * kRow + 4, 90, 24);
  Label(this, QStringLiteral("up to"), x + 22, 4 + 4 * kRow + 4, 50);
  toDate_ = new QDateEdit(now.date(), this);
  toDate_->setGeometry(x + 74, 4 + 4 * kRow + 4, 110, 24);
  toTime_ = new QTimeEdit(now.time(), this);
  toTime_->setGeometry(x + 188, 4 + 4 * kRow + 4, 90, 24);
  // Each spin box is both the edit and the spin of its choice.
  choices_ = {monthCount_, monthCount_, dayCount_, dayCount_, fromDate_, fromTime_, toDate_, toTime_};
  // Only the button that turns on acts, so the one turning off does not re-enable its row. Radio
  // buttons that share a parent turn each other off.
  connect(months_, &QRadioButton::toggled, this, [this](bool on) { if (on) Enable(0); });
  connect(days_, &QRadioButton::toggled, this, [this](bool on) { if (on) Enable(1); });
  connect(range_, &QRadioButton::toggled, this, [this](bool on) { if (on) Enable(2); });
  months_->setChecked(true);
  Enable(0);
}

void CSearchFileDateDlg::Enable(int choice) {
  for (size_t i = 0; i < choices_.size(); ++i) {
    // Entries 0 and 1 belong to the months choice, 2 and 3 to days, and 4 to 7 to the from–to
    // range.
    const int owner = i < 2 ? 0 : i < 4 ? 1 : 2;
    choices_[i]->setEnabled(owner == choice);
  }
}

// The combo index becomes a bit: 0 gives 1, 1 gives 2 and 2 gives 4. No selection counts as the
// first.
int CSearchFileDateDlg::Kind() const { return 1 << std::max(0, kind_->currentIndex()); }

void CSearchFileDateDlg::Range(uint64_t now, uint64_t* from, uint64_t* to) const {
  auto at = [](const QDate& d, const QTime& t) {
    return FileTimeFromCalendar(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
  };
  if (range_->isChecked()) {
    *from = at(fromDate_->date(), fromTime_->time());
    *to = at(toDate_->date(), toTime_->time());
    return;
  }
  // An "in last" range ends now and starts a whole number of months or days earlier. A span not
  // shorter than now starts at 0 instead of wrapping.
  const uint64_t span = months_->isChecked() ? monthCount_->value() * kFileTimeMonth : dayCount_->value() * kFileTimeDay;
  *to = now;
  *from = now > span ? now - span : 0;
}

CSearchFileSizeDlg::CSearchFileSizeDlg(QWidget* parent) : CSearchPanel(parent, 34) {
  comparison_ = new QComboBox(this);
  comparison_->setObjectName(QStringLiteral("1117"));
  comparison_->setGeometry(kInset + 20, 4, 120, 24);
  comparison_->addItem(UiText(qm::text::kSmallerThan));
  comparison_->addItem(UiText(qm::text::kBiggerThan));
  kilobytes_ = new QSpinBox(this);
  // Held in kilobytes up to a billion; DoSearch turns the value into bytes.
  kilobytes_->setRange(0, 1000000000);
  kilobytes_->setGeometry(kInset + 146, 4, 120, 24);
  Label(this, QStringLiteral("KB"), kInset + 272, 4, 30);
}

CSearchOtherParamDlg::CSearchOtherParamDlg(QWidget* parent) : CSearchPanel(parent, 30) {
  caseSensitive_ = new QCheckBox(QStringLiteral("Case sensitive"), this);
  caseSensitive_->setGeometry(kInset + 20, 4, 200, 22);
  includeEncrypted_ = new QCheckBox(QStringLiteral("Include encrypted files"), this);
  includeEncrypted_->setChecked(true);
  // Left ticked and hidden, so enabling the other parameters always asks for encrypted files too.
  includeEncrypted_->hide();
}

CSearchFileDoSearchDlg::CSearchFileDoSearchDlg(QWidget* parent) : CSearchPanel(parent, 46) {
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setDefault(true);
  ok_->setGeometry(kPanelWidth - 2 * 88 - kInset, 10, 80, 26);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setGeometry(kPanelWidth - 88 - kInset + 4, 10, 80, 26);
  // 1 and 2 match the dialog's OK and Cancel commands.
  connect(ok_, &QPushButton::clicked, this, [this] { emit command(1); });
  connect(cancel_, &QPushButton::clicked, this, [this] { emit command(2); });
}
