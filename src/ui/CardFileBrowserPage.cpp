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

// Files and bytes under node, counted from the file-system roots' totals.
void Count(const CFileNode* node, uint64_t* files, uint64_t* bytes, QStringList* names) {
  for (const CFileNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (!child->IsFileSystemRoot()) continue;
    const TreeStatistics& s = static_cast<const CFileSystemNode*>(child)->Statistics();
    *files += s.files;
    *bytes += s.bytes;
    names->append(QString::fromWCharArray(child->GetName()));
  }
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
  uint64_t files = 0;
  uint64_t bytes = 0;
  QStringList names;
  Count(Root(), &files, &bytes, &names);
  return UiText(kTextFilesFound).arg(files).arg(SizeText(bytes)) + QLatin1Char('\n') +
         UiText(kTextFileSystems).arg(names.join(QStringLiteral(", ")));
}

void CCardFileBrowserPage::LayoutPage(int width, int height) {
  CDRFileBrowserPage::LayoutPage(width, height);
  summary_->setGeometry(0, CHeadBar::kHeight, width, height - CHeadBar::kHeight - 40);
}
