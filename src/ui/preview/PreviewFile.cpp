#include "ui/preview/PreviewFile.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "app/Log.h"
#include "app/TextIds.h"
#include "fs/FileNode.h"
#include "scan/ReadFileToMemory.h"
#include "scan/RecoveryJob.h"
#include "storage/InterruptibleDev.h"
#include "ui/preview/BreviaryImageLoadCallback.h"
#include "ui/preview/DRFilePreviewDlg.h"
#include "ui/widgets/UiText.h"

namespace {

constexpr int kShowAfterMs = 500;

// Reads the file on a worker while this thread keeps the window alive; a
// read that takes a while shows a progress window whose Cancel gives the
// read up, so a card that stops answering never freezes the program.
bool ReadForPreview(QWidget* parent, CFileNode* node, IStorageDev* device, std::vector<uint8_t>* bytes) {
  CInterruptibleDev reader(device);
  std::atomic<bool> done{false};
  bool read = false;
  std::thread worker([&] {
    CBreviaryImageLoadCallback callback;
    RecoveryJob job;
    job.callback = &callback;
    job.device = &reader;
    read = ReadFileToMemory(job, node, bytes) && !reader.IsAbandoned();
    done = true;
  });
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Most files are read at once: the window simply waits, as for any
  // short step. Only a read that takes longer opens the progress window.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowAfterMs);
  while (!done && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!done) {
    QProgressDialog progress(UiText(qm::text::kReadingTheFile), UiText(qm::text::kCancel2026), 0, 0, parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    QObject::connect(&progress, &QProgressDialog::canceled, [&reader] { reader.Abandon(); });
    progress.show();
    while (!done) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    progress.hide();
  }
  QApplication::restoreOverrideCursor();
  worker.join();
  return read;
}

}  // namespace

int PreviewRefusal(const CFileNode* node) {
  const IFileProperties* record = node ? node->GetRecord() : nullptr;
  if (!record || record->GetSize() == 0) return qm::text::kCannotPreviewThisFile;
  const uint32_t valid = record->GetValidFields();
  if (!(valid & VALID_ATTRIBUTES)) return 0;
  if (record->GetAttributes() & ATTR_DIRECTORY) return qm::text::kCannotPreviewDirectory;
  if (record->GetAttributes() & ATTR_ENCRYPTED) return qm::text::kCannotPreviewEncryptedFile;
  if (!(valid & VALID_SIZE)) return 0;
  if (record->GetSize() > kMaxPreviewSize) return qm::text::kTheFileIsTooBig;
  return 0;
}

void PreviewFile(QWidget* parent, CFileNode* node, IStorageDev* device) {
  if (const int refusal = PreviewRefusal(node)) {
    QMessageBox::information(parent, ProductName(), UiText(refusal));
    return;
  }
  std::vector<uint8_t> bytes;
  // A file without a known size or attributes is still bounded here.
  const bool read =
      node->GetRecord()->GetSize() <= kMaxPreviewSize && device && ReadForPreview(parent, node, device, &bytes);
  if (!read) {
    LogW(LOG_ERROR, L"File preview: cannot read %ls", node->GetName());
    QMessageBox::warning(parent, ProductName(), UiText(qm::text::kFilePreviewFail));
    return;
  }
  DRFilePreviewDlg dialog(parent, std::move(bytes), QString::fromWCharArray(node->GetName()));
  dialog.exec();
}
