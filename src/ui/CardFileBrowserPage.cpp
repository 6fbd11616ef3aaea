#include "ui/CardFileBrowserPage.h"

#include <QLabel>
#include <QStringList>

#include "fs/FileNode.h"
#include "ui/HeadBar.h"
#include "ui/SizeText.h"
#include "ui/UiStyle.h"
#include "ui/UiText.h"
#include "ui/WizardBtnGroup.h"
#include "ui/WizardButton.h"

namespace {

constexpr int kTextTitle = 2001;
constexpr int kTextFilesFound = 2024;
constexpr int kTextFileSystems = 2025;

// The names of the file-system roots under root.
QStringList RootNames(const CFileNode* root) {
  QStringList names;
  for (const CFileNode* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->IsFileSystemRoot()) names.append(QString::fromWCharArray(child->GetName()));
  }
  return names;
}

}  // namespace

CCardFileBrowserPage::CCardFileBrowserPage(CDRMainFrame* frame, CWizardBtnGroup* buttons, CFileSystemNode* root,
                                           IStorageDev* device, const DeviceRecord* partition)
    : CDRFileBrowserPage(frame, buttons, root, device, partition) {
  CreateHeadBar();
  HeadBar()->SetTitle(UiText(kTextTitle));
  WizardButtons()->Next()->setEnabled(false);
  summary_ = new QLabel(SummaryText(), this);
  summary_->setAlignment(Qt::AlignCenter);
  summary_->setFont(TahomaFont(15));
  summary_->show();
}

QString CCardFileBrowserPage::SummaryText() const {
  // The top root's totals cover the whole tree.
  const TreeStatistics& s = Root()->Statistics();
  return UiText(kTextFilesFound).arg(s.files).arg(SizeText(s.bytes)) + QLatin1Char('\n') +
         UiText(kTextFileSystems).arg(RootNames(Root()).join(QStringLiteral(", ")));
}

void CCardFileBrowserPage::LayoutPage(int width, int height) {
  CDRFileBrowserPage::LayoutPage(width, height);
  summary_->setGeometry(0, CHeadBar::kHeight, width, height - CHeadBar::kHeight - 40);
}
