/*
 * The memory-card browser page: the common browser, with its head bar made afterwards, titled with
 * the product name and laid out again.
 */
#include "ui/browser/CardFileBrowserPage.h"

#include "app/TextIds.h"
#include "ui/frame/HeadBar.h"
#include "ui/widgets/UiText.h"

namespace {
}

CCardFileBrowserPage::CCardFileBrowserPage(CDRMainFrame* frame, CWizardBtnGroup* buttons, CFileSystemNode* root,
                                           IStorageDev* device, const DeviceRecord* partition)
    : CDRFileBrowserPage(frame, buttons, root, device, partition) {
  CreateHeadBar();
  HeadBar()->SetTitle(UiText(qm::text::kQuillmark));
  LayoutPage(width(), height());
}
