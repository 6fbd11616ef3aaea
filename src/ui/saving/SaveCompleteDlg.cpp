/*
 * Draws the result of a saving run by hand instead of with a layout. paintEvent writes a title and
 * the lines from Lines() inside the block computed by Block(). resizeEvent places the folder link
 * after the last line and the buttons along the bottom. The damaged and failed counts are taken
 * once from the outcomes in the constructor; they decide both the extra lines and whether Details
 * is shown. The link and Open Saved Path both open the folder through QDesktopServices.
 */
#include "ui/saving/SaveCompleteDlg.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <algorithm>

#include "app/TextIds.h"
#include "ui/saving/SavingTexts.h"
#include "ui/widgets/SizeText.h"
#include "ui/widgets/UiStyle.h"
#include "ui/widgets/UiText.h"
#include "ui/saving/OutcomeListDlg.h"

namespace {

// The most characters a filled-in line may have; longer ones are cut.
constexpr int kMaxLineChars = 200;
constexpr int kButtonHeight = 28;
constexpr int kMargin = 12;

}  // namespace

CSaveCompleteDlg::CSaveCompleteDlg(QWidget* parent, const QString& folder, int fileCount, uint64_t byteCount,
                                   bool cancelled, std::vector<FileOutcome> outcomes)
    : QDialog(parent),
      folder_(folder),
      fileCount_(fileCount),
      byteCount_(byteCount),
      cancelled_(cancelled),
      outcomes_(std::move(outcomes)),
      textFont_(TahomaFont(12)),
      titleFont_(TahomaFont(14, QFont::Bold)) {
  setWindowTitle(UiText(qm::text::kSavingResult));
  setModal(true);

  link_ = new QLabel(this);
  link_->setFont(textFont_);
  link_->setTextFormat(Qt::RichText);
  // The href is the folder as a fully encoded file URL. The shown text is the shortened path,
  // HTML-escaped so that characters such as < or & in a folder name appear as written.
  link_->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                     .arg(QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded), ShortLinkText(folder).toHtmlEscaped()));
  link_->setToolTip(folder);
  link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(link_, &QLabel::linkActivated, this, [this] { OpenFolder(); });

  // Counted once here; outcomes of any other kind count toward neither.
  for (const FileOutcome& o : outcomes_) {
    damaged_ += o.kind == FILE_DAMAGED ? 1 : 0;
    failed_ += o.kind == FILE_FAILED ? 1 : 0;
  }
  details_ = new QPushButton(UiText(qm::text::kDetails), this);
  // Hidden when the list is empty or holds no damaged or failed outcome.
  details_->setVisible(damaged_ + failed_ > 0);
  connect(details_, &QPushButton::clicked, this, [this] {
    // The full list is passed, and the list dialog picks out the damaged and failed ones.
    COutcomeListDlg list(this, outcomes_);
    list.exec();
  });

  open_ = new QPushButton(UiText(qm::text::kOpenSavedPath), this);
  ok_ = new QPushButton(UiText(qm::text::kOK), this);
  // Open Saved Path is the default button, so Enter opens the folder.
  open_->setDefault(true);
  open_->setFocus();
  connect(open_, &QPushButton::clicked, this, [this] { OpenFolder(); });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  // Block and resizeEvent lay out against this fixed size of 400 by 232.
  setFixedSize(400, 232);
}

QString CSaveCompleteDlg::ShortLinkText(const QString& folder) {
  if (folder.size() <= kLinkChars) return folder;
  return folder.left(kLinkChars) + QStringLiteral("...");
}

QString CSaveCompleteDlg::Title() const {
  return UiText(cancelled_ ? qm::text::kSaveIsCancelled : qm::text::kSavingIsCompleted);
}

QStringList CSaveCompleteDlg::Lines() const {
  QStringList lines;
  // A cancelled run shows no recovered count or size, only the damaged and failed lines and the
  // folder line.
  if (!cancelled_) {
    lines << FillText(qm::text::kFilesHaveAlreadyBeenRecovered, {QString::number(fileCount_)}).left(kMaxLineChars);
    lines << FillText(qm::text::kTotalRecoveredSize, {SizeText(byteCount_)}).left(kMaxLineChars);
  }
  // A damaged copy is never counted as a recovered one.
  if (damaged_ == 1) lines << UiText(qm::text::k1FileHasUnreadableParts);
  // Singular and plural use different texts; the plural ones are filled with the count and cut to
  // kMaxLineChars.
  if (damaged_ > 1)
    lines << FillText(qm::text::kFilesHaveUnreadableParts, {QString::number(damaged_)}).left(kMaxLineChars);
  if (failed_ == 1) lines << UiText(qm::text::k1FileCouldNotBe);
  if (failed_ > 1) lines << FillText(qm::text::kFilesCouldNotBeSaved, {QString::number(failed_)}).left(kMaxLineChars);
  // Always last, because resizeEvent puts the link on the last line, right after this text.
  lines << UiText(qm::text::kFilesAreSavedIn);
  return lines;
}

QRect CSaveCompleteDlg::Block() const {
  // Centred in what the buttons leave of the client area, moved left as far
  // as the longest line needs (fonts other than Tahoma run wider).
  const QFontMetrics metrics(textFont_);
  // The last line is measured with the link's width added, since the two share that line.
  int widest = metrics.horizontalAdvance(UiText(qm::text::kFilesAreSavedIn)) + link_->sizeHint().width();
  for (const QString& line : Lines()) widest = std::max(widest, metrics.horizontalAdvance(line));
  // At the 400-pixel width, the centred left is (400 - 230) / 2 = 85. A widest line of 330 pixels
  // moves it to 400 - 12 - 330 = 58, and nothing moves it left of the 12-pixel margin.
  const int left = std::max(kMargin, std::min((width() - kBlockWidth) / 2, width() - kMargin - widest));
  // The height left above the buttons is 232 - 28 - 24 = 180, so the 160-pixel block starts (180 -
  // 160) / 2 = 10 pixels down.
  const int usable = height() - kButtonHeight - 2 * kMargin;
  return QRect(left, std::max(0, (usable - kBlockHeight) / 2), kBlockWidth, kBlockHeight);
}

void CSaveCompleteDlg::resizeEvent(QResizeEvent*) {
  const QRect block = Block();
  // The link's top: with three lines and the block at 10, it is 10 + 30 + 2 * 20 = 80.
  const int lastLine = block.top() + kTitleHeight + (static_cast<int>(Lines().size()) - 1) * kLineHeight;
  const int textWidth = QFontMetrics(textFont_).horizontalAdvance(UiText(qm::text::kFilesAreSavedIn));
  // The link starts where the last line's text ends and runs to the right margin.
  link_->setGeometry(block.left() + textWidth, lastLine, width() - block.left() - textWidth - kMargin, kLineHeight);
  const int y = height() - kMargin - kButtonHeight;
  ok_->setGeometry(width() - kMargin - 90, y, 90, kButtonHeight);
  // The buttons are placed from the right: OK, 90 wide, at the margin, and Open Saved Path, 130
  // wide, one margin to its left. Details sits at the left margin.
  open_->setGeometry(width() - 2 * kMargin - 90 - 130, y, 130, kButtonHeight);
  details_->setGeometry(kMargin, y, 100, kButtonHeight);
}

void CSaveCompleteDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect block = Block();
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setFont(titleFont_);
  // The title is centred in the block's width, while the lines below may run past the block as far
  // as the right margin.
  painter.drawText(QRect(block.left(), block.top(), block.width(), kTitleHeight), Qt::AlignCenter, Title());
  painter.setFont(textFont_);
  int y = block.top() + kTitleHeight;
  for (const QString& line : Lines()) {
    painter.drawText(QRect(block.left(), y, width() - block.left() - kMargin, kLineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, line);
    y += kLineHeight;
  }
}

void CSaveCompleteDlg::OpenFolder() { QDesktopServices::openUrl(QUrl::fromLocalFile(folder_)); }
