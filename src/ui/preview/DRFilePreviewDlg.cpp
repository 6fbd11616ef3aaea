/*
 * Builds the preview dialog: it keeps the file's bytes, hands the text, hex and picture pages
 * pointers into them, and opens on the picture when one could be decoded.
 */
#include "ui/preview/DRFilePreviewDlg.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "app/TextIds.h"
#include "ui/preview/DRHexViewer.h"
#include "ui/preview/DRTextViewer.h"
#include "ui/preview/ImageWindow.h"
#include "ui/widgets/UiText.h"

namespace {

// 398 x 302 dialog units in the 8-pixel Tahoma of the dialogs.
constexpr QSize kInitialSize{597, 491};

}  // namespace

DRFilePreviewDlg::DRFilePreviewDlg(QWidget* parent, std::vector<uint8_t> bytes, const QString& name)
    : QDialog(parent), bytes_(std::move(bytes)) {
  setWindowTitle(UiText(qm::text::kFilePreview) + name);
  setSizeGripEnabled(true);
  resize(kInitialSize);
  tabs_ = new QTabWidget(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_);

  text_ = new DRTextViewer(tabs_, bytes_.data(), bytes_.size());
  hex_ = new DRHexViewer(tabs_, bytes_.data(), bytes_.size());
  picture_ = new CImageWindow(tabs_, bytes_.data(), bytes_.size());
  tabs_->addTab(text_, UiText(qm::text::kText));
  tabs_->addTab(hex_, UiText(qm::text::kHex));
  tabs_->addTab(picture_, UiText(qm::text::kPicture));
  // Falls back to the text tab when the bytes could not be decoded as a picture.
  tabs_->setCurrentIndex(picture_->HasPicture() ? kPictureTab : kTextTab);
  tabs_->currentWidget()->setFocus();
  // Focus follows the tab so keys reach the page being shown.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (QWidget* page = tabs_->widget(index)) page->setFocus();
  });
}
