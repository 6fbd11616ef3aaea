/*
 * Keeps one scan's root node, device and partition for the browser pages, frees the root when the
 * page is destroyed, and asks before leaving while the list shows items.
 */
#include "ui/DRFileBrowserPage.h"

#include <QMessageBox>

#include "fs/FileNode.h"
#include "ui/UiText.h"

namespace {
constexpr int kTextConfirmLeave = 190;
}

CDRFileBrowserPage::CDRFileBrowserPage(CDRMainFrame* frame, CWizardBtnGroup* buttons, CFileSystemNode* root,
                                       IStorageDev* device, const DeviceRecord* partition)
    : CBasePage(frame, buttons), root_(root), device_(device), partition_(partition) {}

// Only the tree is deleted here; the device and partition are not.
CDRFileBrowserPage::~CDRFileBrowserPage() { delete root_; }

bool CDRFileBrowserPage::ListHoldsItems() const { return root_ && root_->GetFirstChild(); }

bool CDRFileBrowserPage::ConfirmLeave() {
  // With a missing or empty tree, the page is left without asking.
  if (!ListHoldsItems()) return true;
  QMessageBox box(QMessageBox::Question, ProductName(), UiText(kTextConfirmLeave), QMessageBox::Yes | QMessageBox::No,
                  this);
  // No is the default, so pressing Enter keeps the page and its scan.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}
