// The saving dialog ("Saving files"): writes every ticked file system of a
// tree into the target folder on the writer's thread while it shows the
// time taken, the time left, the bytes saved of the total and the file
// being written. Cancel asks first; files written so far stay.
//
// The progress operations come from the writer's thread: they update the
// counters under a lock and ask the user-interface thread to show them at
// most once a second; a one-second timer keeps the clocks moving.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "scan/RecoveryJob.h"
#include "ui/saving/FileRecoverCallback.h"
#include "ui/saving/RefreshThrottle.h"

class CFileSystemNode;
class IStorageDev;
class QLabel;
class QProgressBar;
class QPushButton;

class CRecoveringDlg : public QDialog {
  Q_OBJECT

public:
  static constexpr int64_t kRefreshMs = 1000;
  // Milliseconds of a steady clock; tests hand in their own.
  using Clock = std::function<int64_t()>;

  CRecoveringDlg(QWidget* parent, CFileSystemNode* root, IStorageDev* device, const QString& target,
                 Clock clock = {});

  // Carved photos and clips into YYYY/YYYY-MM-DD folders by capture time.
  void SetSortCarvedByDate(bool byDate) { sortCarvedByDate_ = byDate; }

  // Shows the dialog, saves and hides it again. True when the run
  // completed, false when the user cancelled it.
  bool RunSave();
  // The folder made for the last file system saved ("" when none was).
  const QString& LastFolder() const { return lastFolder_; }
  const QStringList& CreatedFolders() const { return folders_; }
  // How the run went: every file it began, with how it ended, and the
  // bytes of the files saved.
  const RecoveryJob& Job() const { return job_; }

  // The progress operations (writer's thread); -1 once cancelled.
  int BeginRecovery(int fileCount, uint64_t byteCount);
  int FileDone(int n);
  int BytesWritten(uint64_t n);
  int BytesUnwritten(uint64_t n);
  int SetCurrentFile(const wchar_t* name);
  int Poll();

  // Cancel without the question, as after Yes.
  void ConfirmCancel();
  bool CancelRequested() const { return cancelled_.load(); }

  QString EstimateText() const;
  QString ElapsedText() const;
  QString SavedText() const;
  QString TotalText() const;
  QString FileNameText() const;
  QProgressBar* Bar() const { return bar_; }
  QPushButton* CancelButton() const { return cancel_; }

public slots:
  // Shows the counters (user-interface thread).
  void Refresh();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override {}

private:
  int AfterOperation();
  void OnCancel();

  CFileSystemNode* root_;
  IStorageDev* device_;
  QString target_;
  Clock clock_;
  CFileRecoverCallback callback_;
  QTimer timer_;
  std::atomic<bool> cancelled_{false};

  // Written on the writer's thread, shown on the user-interface thread.
  mutable std::mutex lock_;
  int fileCount_ = 0;
  uint64_t totalBytes_ = 0;
  uint64_t savedBytes_ = 0;
  int filesDone_ = 0;
  QString currentFile_;
  int64_t startTick_ = 0;
  RefreshThrottle throttle_{kRefreshMs, true};

  QStringList folders_;
  QString lastFolder_;
  RecoveryJob job_;
  bool sortCarvedByDate_ = false;

  QLabel* estimate_;
  QLabel* elapsed_;
  QLabel* saved_;
  QLabel* total_;
  QLabel* fileName_;
  QProgressBar* bar_;
  QPushButton* cancel_;
};
