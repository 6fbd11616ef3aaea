/*
 * Runs the save-path dialog. It counts the ticked files once, keeps path_ in step with the tree,
 * the typed text and newly made folders, and shows the room on that path's volume. OK hands path_
 * to the target checks, then runs the saving dialog and the result dialog in turn. source_ goes
 * unchanged to the volume queries, the checks and the saver.
 */
#include "ui/saving/SelPathSaveFilesDlg.h"

#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/TextIds.h"
#include "fs/FileNode.h"
#include "scan/SafeFileName.h"
#include "scan/TargetOwner.h"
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

  // The ticked count and bytes are read only here, so the summary and the space line use these
  // figures for the dialog's whole life.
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
  pathEdit_->setAccessibleName(UiText(qm::text::kPath));
  // A typed path counts as a chosen folder; folders complete as typed.
  auto* folders = new QFileSystemModel(this);
  folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  // An empty root path lets the model cover the whole file system for completion.
  folders->setRootPath(QString());
  auto* completer = new QCompleter(folders, this);
  completer->setCompletionMode(QCompleter::PopupCompletion);
  pathEdit_->setCompleter(completer);
  pathRow->addWidget(pathEdit_, 1);
  newFolder_ = new QPushButton(UiText(qm::text::kNewFolder), this);
  pathRow->addWidget(newFolder_);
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

  // Sets path_ to empty and fills the space line before any selection is made. This call comes
  // before the signals are connected.
  SelectPath(QString());
  connect(tree_, &CShellTreeCtrl::pathSelected, this, &CSelPathSaveFilesDlg::SelectPath);
  // Typing goes to SelectTypedPath, not SelectPath, so the edit's text is not rewritten while the
  // user types.
  connect(pathEdit_, &QLineEdit::textEdited, this, [this](const QString& typed) { SelectTypedPath(typed); });
  connect(newFolder_, &QPushButton::clicked, this, &CSelPathSaveFilesDlg::AskNewFolder);
  // Tab runs from the path through New Folder and the tree to OK and Cancel.
  setTabOrder(pathEdit_, newFolder_);
  setTabOrder(newFolder_, tree_);
  setTabOrder(tree_, ok_);
  setTabOrder(ok_, cancel_);
  pathEdit_->setFocus();
  connect(ok_, &QPushButton::clicked, this, &CSelPathSaveFilesDlg::OnOk);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

QString CSelPathSaveFilesDlg::SummaryText() const {
  return FillText(qm::text::kYouHaveSelectedInFiles, {SizeText(byteCount_), QString::number(fileCount_)});
}

void CSelPathSaveFilesDlg::SelectPath(const QString& path) {
  pathEdit_->setText(path);
  SelectTypedPath(path);
}

void CSelPathSaveFilesDlg::SelectTypedPath(const QString& typed) {
  // "~" is the home folder, as in a shell; a trailing "/" is dropped.
  QString path = typed.trimmed();
  // Example: "~/photos" becomes the home folder plus "/photos", while "~x" is left as it is.
  if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) path.replace(0, 1, QDir::homePath());
  // "/data/" becomes "/data", while "/" alone keeps its slash.
  if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  path_ = path;
  TargetVolume volume;
  // The query's result is not checked. With the default query a failed lookup leaves zeros, so the
  // line then shows zero free and total bytes.
  QueryVolume(source_, path.toStdString(), &volume);
  space_->setText(FillText(qm::text::kRequiredSpaceFreeSpaceTotal,
                           {SizeText(byteCount_), SizeText(volume.freeBytes), SizeText(volume.totalBytes)}));
}

QString CSelPathSaveFilesDlg::SpaceText() const { return space_->text(); }

bool CSelPathSaveFilesDlg::MakeFolder(const QString& name, QString* error) {
  const std::string plain = name.toStdString();
  // A name, not a path: nothing may land outside the folder shown.
  if (name.trimmed().isEmpty() || MakeSafeFileName(name.toStdWString()) != plain ||
      name == QLatin1String(".") || name == QLatin1String("..")) {
    *error = FillText(qm::text::kTheFolderCannotBeCreated, {name});
    return false;
  }
  const QString parent = path_.isEmpty() ? QDir::homePath() : path_;
  const int parentFd = ::open(parent.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // mkdirat resolves plain against parentFd, so the folder is made inside the opened parent. errno
  // is read into the message before close runs, so the message gives the reason from the call that
  // failed.
  if (parentFd < 0 || ::mkdirat(parentFd, plain.c_str(), 0777) != 0) {
    *error = FillText(qm::text::kTheFolderCannotBeCreated, {QString::fromLocal8Bit(std::strerror(errno))});
    if (parentFd >= 0) ::close(parentFd);
    return false;
  }
  // The new folder is reopened without following links. made is -1 when that fails, and it is
  // still passed to GiveToInvokingUser.
  const int made = ::openat(parentFd, plain.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  qm::GiveToInvokingUser(made);
  if (made >= 0) ::close(made);
  ::close(parentFd);
  // Selecting it updates the edit, path_ and the space line. The tree's selection is left as it
  // was.
  SelectPath(QDir(parent).filePath(name));
  return true;
}

void CSelPathSaveFilesDlg::AskNewFolder() {
  bool ok = false;
  const QString name = QInputDialog::getText(this, UiText(qm::text::kNewFolder), UiText(qm::text::kNameOfTheNewFolder),
                                             QLineEdit::Normal, UiText(qm::text::kNewFolder), &ok);
  // Cancel in the name box makes nothing.
  if (!ok) return;
  QString error;
  if (!MakeFolder(name, &error)) QMessageBox::warning(this, ProductName(), error);
}

void CSelPathSaveFilesDlg::OnOk() {
  // Hidden first, so the checks' messages and the saving dialog open over the parent and not over
  // this dialog.
  hide();
  if (!CheckSaveTarget(parentWidget(), source_, root_, path_)) {
    // The refusing check has already shown its message, so nothing more is shown here.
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
    // EndProgress follows RunSave whether or not the run completed.
    if (frame_) frame_->BeginProgress(&saving);
    completed = saving.RunSave();
    if (frame_) frame_->EndProgress(&saving);
    savedFolder_ = saving.LastFolder();
    outcomes = saving.Job().outcomes;
    // Only files whose outcome is FILE_COMPLETE count as whole.
    whole = static_cast<int>(saving.Job().Count(FILE_COMPLETE));
    bytes = saving.Job().bytesWritten;
  }
  // What came back, not what was ticked: a damaged or missing file is
  // never counted as recovered.
  CSaveCompleteDlg result(parentWidget(), savedFolder_, whole, bytes, !completed, std::move(outcomes));
  result.exec();
  // Accepted after any save that passed the checks, whether it completed or not.
  accept();
}
