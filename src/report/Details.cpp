/*
 * Builds the dialog that lists the report's files. The constructor adds one checkable row for each
 * ReportFileEntry, in vector order, so a row index is also an entry index. Double-clicking a row
 * calls ShowFile, which reads the start of the file through ReadFileHead and shows it as text or a
 * hex dump. done writes the check states back into the shared entries, and FitColumns spreads the
 * columns over the viewport on every show and resize.
 */
#include "report/Details.h"

#include <algorithm>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "report/ROEdit.h"
#include "report/ReportFileView.h"

namespace {

// The prompt is drawn 2 pixels larger than the label's font, blue on a filled white background.
QLabel* HeaderText(QWidget* parent) {
  auto* label = new QLabel(QStringLiteral("    Please uncheck any files you do not wish to send."), parent);
  label->setObjectName(QStringLiteral("UncheckPrompt"));
  QFont font = label->font();
  font.setPixelSize(QFontInfo(font).pixelSize() + 2);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));
  palette.setColor(QPalette::Window, Qt::white);
  label->setPalette(palette);
  label->setAutoFillBackground(true);
  label->setContentsMargins(0, 4, 0, 4);
  return label;
}

// Stops at the first NUL and decodes the rest with the local 8-bit encoding.
QString TextOf(const std::vector<uint8_t>& bytes) {
  const auto zero = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return QString::fromLocal8Bit(reinterpret_cast<const char*>(bytes.data()), zero - bytes.begin());
}

}  // namespace

// files_ is a reference, so the caller's vector must outlive the dialog, and done writes into it.
CDetails::CDetails(std::vector<ReportFileEntry>& files, QWidget* parent) : QDialog(parent), files_(files) {
  setObjectName(QStringLiteral("ErrorReportContents"));
  setWindowTitle(QStringLiteral("Error Report Contents"));

  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("FileList"));
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setHeaderLabels({QStringLiteral("Send"), QStringLiteral("Name"), QStringLiteral("Description"),
                          QStringLiteral("Type"), QStringLiteral("Size")});
  list_->header()->setStretchLastSection(false);
  list_->header()->setSectionsMovable(false);
  // The Size header is right-aligned to match its cells.
  list_->headerItem()->setTextAlignment(kColumnSize, Qt::AlignRight | Qt::AlignVCenter);
  for (const ReportFileEntry& file : files_) {
    auto* item = new QTreeWidgetItem(list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(kColumnSend, file.send ? Qt::Checked : Qt::Unchecked);
    item->setText(kColumnName, QFileInfo(file.path).fileName());
    item->setText(kColumnDescription, file.description);
    item->setText(kColumnType, file.typeText);
    item->setText(kColumnSize, file.sizeText);
    item->setTextAlignment(kColumnSize, Qt::AlignRight | Qt::AlignVCenter);
  }
  // The double-clicked item's row index is used directly as an index into files_.
  connect(list_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { ShowFile(list_->indexOfTopLevelItem(item)); });

  name_ = new QLabel(this);
  name_->setObjectName(QStringLiteral("ShownName"));
  description_ = new QLabel(this);
  description_->setObjectName(QStringLiteral("ShownDescription"));
  content_ = new CROEdit(this);
  content_->setObjectName(QStringLiteral("Content"));
  // The TypeWriter hint lets Qt fall back to a monospace font when Courier New is missing. Turning
  // off wrapping keeps hex dump columns lined up.
  QFont fixed(QStringLiteral("Courier New"));
  fixed.setStyleHint(QFont::TypeWriter);
  content_->setFont(fixed);
  content_->setLineWrapMode(QPlainTextEdit::NoWrap);

  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("CloseButton"));
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* shown = new QFormLayout;
  shown->addRow(QStringLiteral("Name:"), name_);
  shown->addRow(QStringLiteral("Description:"), description_);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(11, 8, 11, 11);
  body->addWidget(list_, 2);
  body->addWidget(new QLabel(QStringLiteral("Double-click a file to view its contents."), this));
  body->addLayout(shown);
  body->addWidget(content_, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  body->addLayout(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(HeaderText(this));
  layout->addLayout(body);
  resize(540, 490);
}

void CDetails::ShowFile(int row) {
  // The content is cleared first. An out-of-range row or an empty read leaves it blank, while the
  // Name and Description labels keep showing the previous file.
  content_->clear();
  if (row < 0 || static_cast<size_t>(row) >= files_.size()) return;
  const ReportFileEntry& file = files_[static_cast<size_t>(row)];
  // The wait cursor covers only the file read and is restored before anything is shown.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::vector<uint8_t> bytes = ReadFileHead(QFile::encodeName(file.path).toStdString());
  QApplication::restoreOverrideCursor();
  if (bytes.empty()) return;
  name_->setText(QFileInfo(file.path).fileName());
  description_->setText(file.description);
  // IsTextContent chooses between plain text and a Latin-1 hex dump.
  if (IsTextContent(bytes)) {
    content_->setPlainText(TextOf(bytes));
  } else {
    content_->setPlainText(QString::fromLatin1(HexDumpText(bytes)));
  }
  // Moves to the start so a long file opens at its top, not at its end.
  content_->moveCursor(QTextCursor::Start);
}

// Every way of closing keeps the ticks the user made.
void CDetails::done(int result) {
  // Stops at whichever is shorter, the rows or the entries. Rows and entries match by index, as in
  // the constructor.
  for (int row = 0; row < list_->topLevelItemCount() && static_cast<size_t>(row) < files_.size(); ++row)
    files_[static_cast<size_t>(row)].send = list_->topLevelItem(row)->checkState(kColumnSend) == Qt::Checked ? 1 : 0;
  QDialog::done(result);
}

void CDetails::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FitColumns();
}

// Fitting here sets the widths on the first show, not just on later resizes.
void CDetails::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FitColumns();
}

// The columns share the list's inner width: Send 9/64, Name 18/64,
// Description 17/64, Type 12/64, and Size the rest less 2 pixels.
void CDetails::FitColumns() {
  // With a viewport 640 wide, Send is 90, Name 180, Description 170 and Type 120, leaving 640 -
  // 560 - 2 = 78 for Size. The leftover from integer division goes to Size.
  const int w = list_->viewport()->width();
  const int send = w * 9 / 64;
  const int name = w * 18 / 64;
  const int description = w * 17 / 64;
  const int type = w * 12 / 64;
  list_->setColumnWidth(kColumnSend, send);
  list_->setColumnWidth(kColumnName, name);
  list_->setColumnWidth(kColumnDescription, description);
  list_->setColumnWidth(kColumnType, type);
  list_->setColumnWidth(kColumnSize, w - send - name - description - type - 2);
}
