/*
 * Decides whether a found file may be previewed and, if so, reads the whole file from the device
 * into memory and opens it in the preview dialog. PreviewRefusal returns a text id or 0.
 * PreviewFile shows a nonzero id as a notice; otherwise it runs the read under a wait cursor and
 * logs and warns when the read fails.
 */
#include "ui/PreviewFile.h"

#include <QApplication>
#include <QMessageBox>
#include <vector>

#include "app/Log.h"
#include "fs/FileNode.h"
#include "scan/ReadFileToMemory.h"
#include "scan/RecoveryJob.h"
#include "ui/BreviaryImageLoadCallback.h"
#include "ui/DRFilePreviewDlg.h"
#include "ui/UiText.h"

namespace {

constexpr int kTextEmpty = 231;
constexpr int kTextFolder = 232;
constexpr int kTextEncrypted = 233;
constexpr int kTextTooBig = 234;
constexpr int kTextFailed = 235;

}  // namespace

// The checks run in order. No record or size 0 gives "empty", even when the size is not marked
// valid. Unknown attributes allow the preview before the size is looked at. A folder wins over an
// encrypted file.
int PreviewRefusal(const CFileNode* node) {
  const IFileProperties* record = node ? node->GetRecord() : nullptr;
  if (!record || record->GetSize() == 0) return kTextEmpty;
  const uint32_t valid = record->GetValidFields();
  if (!(valid & VALID_ATTRIBUTES)) return 0;
  if (record->GetAttributes() & ATTR_DIRECTORY) return kTextFolder;
  if (record->GetAttributes() & ATTR_ENCRYPTED) return kTextEncrypted;
  if (!(valid & VALID_SIZE)) return 0;
  if (record->GetSize() > kMaxPreviewSize) return kTextTooBig;
  return 0;
}

void PreviewFile(QWidget* parent, CFileNode* node, IStorageDev* device) {
  // A null node is refused as empty here, so the node is non-null below.
  if (const int refusal = PreviewRefusal(node)) {
    QMessageBox::information(parent, ProductName(), UiText(refusal));
    return;
  }
  CBreviaryImageLoadCallback callback;
  RecoveryJob job;
  job.callback = &callback;
  job.device = device;
  // A missing device, or a size over the limit, skips the read and lands in the failure path
  // below.
  std::vector<uint8_t> bytes;
  bool read = false;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A file without a known size or attributes is still bounded here.
    read = node->GetRecord()->GetSize() <= kMaxPreviewSize && device && ReadFileToMemory(job, node, &bytes);
    QApplication::restoreOverrideCursor();
  }
  if (!read) {
    LogW(LOG_ERROR, L"File preview: cannot read %ls", node->GetName());
    QMessageBox::warning(parent, ProductName(), UiText(kTextFailed));
    return;
  }
  // The bytes are moved into the dialog.
  DRFilePreviewDlg dialog(parent, std::move(bytes), QString::fromWCharArray(node->GetName()));
  dialog.exec();
}
