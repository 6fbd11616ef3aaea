/*
 * Lists the files a save did not write whole: WhatHappened turns one outcome into its row's text,
 * and the constructor fills a read-only two-column table with every outcome that is not complete.
 */
#include "ui/saving/OutcomeListDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/TextIds.h"
#include "fs/FileNode.h"
#include "ui/saving/SavingTexts.h"
#include "ui/widgets/UiText.h"

QString COutcomeListDlg::WhatHappened(const FileOutcome& outcome) {
  // Outcomes other than damaged are described by FailureText alone.
  if (outcome.kind != FILE_DAMAGED) return QString::fromStdString(FailureText(outcome));
  // A damaged file gets one part per kind of damage it has, joined by "; "; with no counts set the
  // text is empty.
  QStringList parts;
  if (outcome.unreadableBytes > 0)
    parts << FillText(qm::text::kBytesUnreadableWrittenAsZeros, {QString::number(outcome.unreadableBytes)});
  if (outcome.overwrittenBytes > 0)
    parts << FillText(qm::text::kBytesOverwrittenByAnotherFile, {QString::number(outcome.overwrittenBytes)});
  // The found length needs the file's size from its record, so this part is left out without one;
  // with size 1000 and 200 bytes missing it reports 800 of 1000.
  if (outcome.missingBytes > 0 && outcome.node && outcome.node->GetRecord()) {
    const uint64_t size = outcome.node->GetRecord()->GetSize();
    parts << FillText(qm::text::kCutShortOfBytesFound,
                      {QString::number(size - outcome.missingBytes), QString::number(size)});
  }
  if (!outcome.sharedWith.empty())
    parts << FillText(qm::text::kOnTheSameSectorsAs, {QString::fromStdString(outcome.sharedWith)});
  return parts.join(QStringLiteral("; "));
}

COutcomeListDlg::COutcomeListDlg(QWidget* parent, const std::vector<FileOutcome>& outcomes) : QDialog(parent) {
  setWindowTitle(UiText(qm::text::kFilesNotSavedWhole));
  setModal(true);
  resize(640, 320);
  auto* layout = new QVBoxLayout(this);
  table_ = new QTableWidget(0, 2, this);
  table_->setHorizontalHeaderLabels({UiText(qm::text::kFile), UiText(qm::text::kWhatHappened)});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  for (const FileOutcome& o : outcomes) {
    // Complete files get no row, so a list where every file is complete shows an empty table.
    if (o.kind == FILE_COMPLETE) continue;
    const int row = table_->rowCount();
    table_->insertRow(row);
    // Names from the disk are shown as plain text, never interpreted.
    auto* file = new QTableWidgetItem(QString::fromStdString(o.path));
    // The name saved may differ from the disk's (characters the target
    // cannot hold): the tooltip gives the disk's.
    file->setToolTip(file->text() + QLatin1Char('\n') +
                     FillText(qm::text::kItsNameOnTheDisk, {QString::fromStdString(o.name)}));
    table_->setItem(row, 0, file);
    table_->setItem(row, 1, new QTableWidgetItem(WhatHappened(o)));
  }
  // Sized after filling so the name column fits the longest path; the last column stretches over
  // the rest.
  table_->resizeColumnToContents(0);
  layout->addWidget(table_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}
