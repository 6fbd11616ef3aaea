// The one-file progress dialog ("Recovering..."): writes one file to the
// path the user chose, with the time left and a bar in percent. "Abort"
// stops at once, without a question.
#pragma once

#include <QDialog>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "scan/FileOutcome.h"
#include "ui/saving/RBClickRecoverFileCallback.h"
#include "ui/saving/RefreshThrottle.h"

class CFileNode;
class IStorageDev;
class QLabel;
class QProgressBar;
class QPushButton;

class CRBClickRecoverFileDlg : public QDialog {
  Q_OBJECT

public:
  static constexpr int64_t kRefreshMs = 500;
  using Clock = std::function<int64_t()>;

  CRBClickRecoverFileDlg(QWidget* parent, IStorageDev* device, CFileNode* node, const QString& path,
                         Clock clock = {});

  // Shows the dialog, writes the file and hides it. True when the file was
  // written; false when the user aborted or the writer failed (which says so,
  // with the reason). What was at the path stays until the file is whole.
  bool RunSave();
  // How the file ended (complete, damaged or failed).
  const FileOutcome& Outcome() const { return outcome_; }

  int BeginRecovery(uint64_t byteCount);
  int FileDone();
  int BytesWritten(uint64_t n);
  int BytesUnwritten(uint64_t n);
  int SetCurrentFile(const wchar_t* name);
  int Poll();

  // "Abort".
  void Abort();
  bool Aborted() const { return cancelled_.load(); }
  QString RemainingText() const;
  QProgressBar* Bar() const { return bar_; }
  QPushButton* AbortButton() const { return abort_; }

public slots:
  void Refresh();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override {}

private:
  int AfterOperation(bool refreshDue);

  IStorageDev* device_;
  CFileNode* node_;
  QString path_;
  Clock clock_;
  CRBClickRecoverFileCallback callback_;
  std::atomic<bool> cancelled_{false};
  FileOutcome outcome_;

  mutable std::mutex lock_;
  QString title_;
  uint64_t totalBytes_ = 0;
  uint64_t savedBytes_ = 0;
  int64_t startTick_ = 0;
  RefreshThrottle throttle_{kRefreshMs, false};

  QLabel* remaining_;
  QProgressBar* bar_;
  QPushButton* abort_;
};
