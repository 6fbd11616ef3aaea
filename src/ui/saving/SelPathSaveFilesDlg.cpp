#include "ui/saving/SelPathSaveFilesDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/TextIds.h"
#include "fs/FileNode.h"
#include "ui/frame/DRMainFrame.h"
#include "ui/saving/RecoveringDlg.h"
#include "ui/saving/SaveCompleteDlg.h"
#include "ui/saving/SavingTexts.h"
#include "ui/saving/ShellTreeCtrl.h"
#include "ui/widgets/SizeText.h"
#include "ui/widgets/UiText.h"

CSelPathSaveFilesDlg::CSelPathSaveFilesDlg(QWidget* parent, CDRMainFrame* frame, CFileSystemNode* root,
                                           SaveSource source)
    : QDialog(parent), frame_(frame), root_(root), source_(std::move(source)) {
  setWindowTitle(UiText(qm::text::kSelectPathToSaveFiles));
  setModal(true);
  resize(520, 360);

  TreeStatistics stats;
  root_->GetTreeStatistics(&stats);
  fileCount_ = static_cast<int>(stats.checkedFiles);
  byteCount_ = stats.checkedBytes;

  auto* layout = new QVBoxLayout(this);
  summary_ = new QLabel(SummaryText(), this);
  layout->addWidget(summary_);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(new QLabel(UiText(qm::text::kPath), this));
  pathEdit_ = new QLineEdit(this);
  pathEdit_->setReadOnly(true);
  pathRow->addWidget(pathEdit_, 1);
  layout->addLayout(pathRow);
  tree_ = new CShellTreeCtrl(this);
  layout->addWidget(tree_, 1);
  space_ = new QLabel(this);
  layout->addWidget(space_);
  auto* sortRow = new QHBoxLayout;
  sortRow->addWidget(new QLabel(UiText(qm::text::kCarvedPhotosAndClips), this));
  sortBy_ = new QComboBox(this);
  sortBy_->addItem(UiText(qm::text::kInAFolderPerFile));
  sortBy_->addItem(UiText(qm::text::kInFoldersByTheDay));
  sortRow->addWidget(sortBy_, 1);
  layout->addLayout(sortRow);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ok_ = new QPushButton(UiText(qm::text::kOK), this);
  cancel_ = new QPushButton(UiText(qm::text::kCancel2026), this);
  ok_->setDefault(true);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  SelectPath(QString());
  connect(tree_, &CShellTreeCtrl::pathSelected, this, &CSelPathSaveFilesDlg::SelectPath);
  connect(ok_, &QPushButton::clicked, this, &CSelPathSaveFilesDlg::OnOk);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

QString CSelPathSaveFilesDlg::SummaryText() const {
  return FillText(qm::text::kYouHaveSelectedInFiles, {SizeText(byteCount_), QString::number(fileCount_)});
}

void CSelPathSaveFilesDlg::SelectPath(const QString& path) {
  path_ = path;
  pathEdit_->setText(path);
  TargetVolume volume;
  QueryVolume(source_, path.toStdString(), &volume);
  space_->setText(FillText(qm::text::kRequiredSpaceFreeSpaceTotal,
                           {SizeText(byteCount_), SizeText(volume.freeBytes), SizeText(volume.totalBytes)}));
}

QString CSelPathSaveFilesDlg::SpaceText() const { return space_->text(); }

void CSelPathSaveFilesDlg::OnOk() {
  hide();
  if (!CheckSaveTarget(parentWidget(), source_, root_, path_)) {
    reject();
    return;
  }
  bool completed;
  std::vector<FileOutcome> outcomes;
  int whole = 0;
  uint64_t bytes = 0;
  {
    CRecoveringDlg saving(parentWidget(), root_, source_.device, path_);
    saving.SetSortCarvedByDate(sortBy_->currentIndex() == 1);
    if (frame_) frame_->BeginProgress(&saving);
    completed = saving.RunSave();
    if (frame_) frame_->EndProgress(&saving);
    savedFolder_ = saving.LastFolder();
    outcomes = saving.Job().outcomes;
    whole = static_cast<int>(saving.Job().Count(FILE_COMPLETE));
    bytes = saving.Job().bytesWritten;
  }
  // What came back, not what was ticked: a damaged or missing file is
  // never counted as recovered.
  CSaveCompleteDlg result(parentWidget(), savedFolder_, whole, bytes, !completed, std::move(outcomes));
  result.exec();
  accept();
}
