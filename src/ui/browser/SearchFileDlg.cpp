/*
 * Builds the search dialog as a fixed stack of ten panels, each reporting clicks through its
 * command signal to OnPanelCommand. Toggling a check-box row flips the shown flag of the detail
 * panel below it and lays the stack out again. OK runs DoSearch, which reads every enabled panel
 * into a SearchCriteria, compiles it and collects matches into the caller's vector. The dialog is
 * accepted only when that vector ends up non-empty.
 */
#include "ui/browser/SearchFileDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>

#include "app/TextIds.h"
#include "fs/FileTime.h"
#include "scan/SearchCriteria.h"
#include "ui/browser/SearchFilePanels.h"
#include "ui/widgets/UiText.h"

namespace {

// 1 and 2 are what the button panel emits for OK and Cancel. The box ids are what the check-box
// rows emit when toggled.
constexpr int kCommandOk = 1;
constexpr int kCommandCancel = 2;
constexpr int kBoxType = 1104;
constexpr int kBoxDate = 1106;
constexpr int kBoxSize = 1107;
constexpr int kBoxOther = 1108;

uint64_t NowAsFileTime() {
  const qint64 ms = QDateTime::currentMSecsSinceEpoch();
  // Splits epoch milliseconds into seconds and a remainder scaled by a million: 1,234 ms gives 1
  // and 234,000,000.
  return FileTimeFromUnix(ms / 1000, static_cast<uint32_t>(ms % 1000) * 1000000u);
}

}  // namespace

CSearchFileDlg::CSearchFileDlg(QWidget* parent, CFileNode* folder, CFileNode* treeRoot,
                               std::vector<CFileNode*>* results)
    : QDialog(parent), treeRoot_(treeRoot), results_(results) {
  panels_[kBasic] = new CSearchFileBasicDlg(this, folder, treeRoot);
  panels_[kCheckType] = new CSearchFileCheckDlg(this, kBoxType, QStringLiteral("Type"));
  panels_[kType] = new CSearchFileTypeDlg(this);
  panels_[kCheckDate] = new CSearchFileCheckDlg(this, kBoxDate, QStringLiteral("Date"));
  panels_[kDate] = new CSearchFileDateDlg(this);
  panels_[kCheckSize] = new CSearchFileCheckDlg(this, kBoxSize, QStringLiteral("Size"));
  panels_[kSize] = new CSearchFileSizeDlg(this);
  panels_[kCheckOther] = new CSearchFileCheckDlg(this, kBoxOther, QStringLiteral("Other Parameters:"));
  panels_[kOther] = new CSearchOtherParamDlg(this);
  panels_[kDoSearch] = new CSearchFileDoSearchDlg(this);
  // At first the basic panel, the four check rows and the buttons show. The four detail panels
  // stay hidden until their boxes are ticked.
  shown_ = {true, true, false, true, false, true, false, true, false, true};
  for (CSearchPanel* panel : panels_) connect(panel, &CSearchPanel::command, this, &CSearchFileDlg::OnPanelCommand);
  Layout();
  setWindowTitle(UiText(qm::text::kSearchFiles200));
}

CSearchFileBasicDlg* CSearchFileDlg::BasicPanel() const { return static_cast<CSearchFileBasicDlg*>(panels_[kBasic]); }
CSearchFileCheckDlg* CSearchFileDlg::CheckPanel(int index) const {
  return static_cast<CSearchFileCheckDlg*>(panels_[static_cast<size_t>(index)]);
}
CSearchFileTypeDlg* CSearchFileDlg::TypePanel() const { return static_cast<CSearchFileTypeDlg*>(panels_[kType]); }
CSearchFileDateDlg* CSearchFileDlg::DatePanel() const { return static_cast<CSearchFileDateDlg*>(panels_[kDate]); }
CSearchFileSizeDlg* CSearchFileDlg::SizePanel() const { return static_cast<CSearchFileSizeDlg*>(panels_[kSize]); }
CSearchOtherParamDlg* CSearchFileDlg::OtherPanel() const { return static_cast<CSearchOtherParamDlg*>(panels_[kOther]); }
CSearchFileDoSearchDlg* CSearchFileDlg::ButtonPanel() const {
  return static_cast<CSearchFileDoSearchDlg*>(panels_[kDoSearch]);
}

void CSearchFileDlg::Layout() {
  int y = 0;
  const int width = panels_[kBasic]->width();
  for (size_t i = 0; i < panels_.size(); ++i) {
    CSearchPanel* panel = panels_[i];
    // Hidden panels are moved too, so each waits where it will appear; only visible panels advance
    // y. At first the height is 162 + 4 × 26 + 46 = 312.
    if (panel->pos() != QPoint(0, y)) {
      panel->move(0, y);
      panel->update();
    }
    panel->setVisible(shown_[i]);
    if (shown_[i]) y += panel->height();
  }
  // The window manager adds the caption bar around the client area.
  setFixedSize(width, y);
}

void CSearchFileDlg::OnPanelCommand(int id) {
  switch (id) {
    case kCommandOk: DoSearch(); return;
    case kCommandCancel: reject(); return;
    // Each toggle flips the flag, so it stays in step with the box because both start unticked and
    // hidden.
    case kBoxType: shown_[kType] = !shown_[kType]; break;
    case kBoxDate: shown_[kDate] = !shown_[kDate]; break;
    case kBoxSize: shown_[kSize] = !shown_[kSize]; break;
    case kBoxOther: shown_[kOther] = !shown_[kOther]; break;
    default: return;
  }
  Layout();
}

void CSearchFileDlg::DoSearch() {
  CSearchFileBasicDlg* basic = BasicPanel();
  std::wstring name = basic->Name()->text().toStdWString();
  if (name.empty()) name = L"*";
  if (!IsValidSearchName(name)) {
    // An unusable name gets the same no-files message and ends the dialog as cancelled.
    QMessageBox::information(this, ProductName(), UiText(qm::text::kNoFilesFoundMatchingYour));
    reject();
    return;
  }
  SearchCriteria criteria;
  criteria.nameText = name;
  // The title defaults to the name and is replaced by the type panel's title when a type is
  // enabled.
  criteria.title = name;
  criteria.autoSelect = basic->AutoSelect()->isChecked() ? 1 : 0;
  criteria.location = basic->ChosenLocation();
  if (CheckPanel(kCheckType)->Box()->isChecked()) {
    criteria.enabledParts |= SEARCH_TYPE;
    criteria.typeMask = TypePanel()->Mask();
    criteria.title = TypePanel()->Title();
  }
  if (CheckPanel(kCheckDate)->Box()->isChecked()) {
    criteria.enabledParts |= SEARCH_DATE;
    criteria.timeKind = DatePanel()->Kind();
    DatePanel()->Range(NowAsFileTime(), &criteria.fromTime, &criteria.toTime);
  }
  if (CheckPanel(kCheckSize)->Box()->isChecked()) {
    criteria.enabledParts |= SEARCH_SIZE;
    // The combo's 0-based index becomes 1 for smaller than and 2 for bigger than; 10 KB bounds at
    // 10,240 bytes.
    criteria.sizeComparison = SizePanel()->Comparison()->currentIndex() + 1;
    criteria.sizeBound = static_cast<uint64_t>(SizePanel()->Kilobytes()->value()) * 1024;
  }
  if (CheckPanel(kCheckOther)->Box()->isChecked()) {
    criteria.enabledParts |= SEARCH_OTHER;
    criteria.caseSensitive = OtherPanel()->CaseSensitive()->isChecked() ? 1 : 0;
    criteria.includeEncrypted = OtherPanel()->IncludeEncrypted()->isChecked() ? 1 : 0;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Nothing is collected when the criteria fail to compile or no location is chosen, which leads
  // to the no-files message below.
  if (criteria.Compile() && criteria.location) {
    CollectMatches(criteria.location, treeRoot_, criteria, *results_, criteria.autoSelect != 0);
  }
  QApplication::restoreOverrideCursor();
  if (results_->empty()) {
    QMessageBox::information(this, ProductName(), UiText(qm::text::kNoFilesFoundMatchingYour));
    reject();
    return;
  }
  // Set only on success, so TitleText stays empty after a cancel.
  title_ = criteria.title;
  accept();
}
