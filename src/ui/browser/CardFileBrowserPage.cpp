#include "ui/browser/CardFileBrowserPage.h"

#include "ui/frame/HeadBar.h"
#include "ui/widgets/UiText.h"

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
