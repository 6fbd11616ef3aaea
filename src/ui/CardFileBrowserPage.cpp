/*
 * Builds the card edition's browser page on top of the base browser page, then adds a head bar
 * with its title and lays the page out once at its current size.
 */
#include "ui/CardFileBrowserPage.h"

#include "ui/HeadBar.h"
#include "ui/UiText.h"

namespace {
constexpr int kTextTitle = 2001;
}

CCardFileBrowserPage::CCardFileBrowserPage(CDRMainFrame* frame, CWizardBtnGroup* buttons, CFileSystemNode* root,
                                           IStorageDev* device, const DeviceRecord* partition)
    : CDRFileBrowserPage(frame, buttons, root, device, partition) {
  CreateHeadBar();
  HeadBar()->SetTitle(UiText(kTextTitle));
  LayoutPage(width(), height());
}
