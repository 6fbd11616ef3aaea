// The result dialog ("Saving result"): says whether the saving completed
// or was cancelled, how many files came back whole and how many bytes were
// saved, how many have unreadable parts and how many could not be saved,
// and where they went, with a link to the folder and "Open Saved Path".
// "Details..." lists the files that did not come back whole.
#pragma once

#include <QDialog>
#include <QFont>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "scan/FileOutcome.h"

class QLabel;
class QPushButton;

class CSaveCompleteDlg : public QDialog {
  Q_OBJECT

public:
  static constexpr int kBlockWidth = 230;
  static constexpr int kBlockHeight = 160;
  static constexpr int kTitleHeight = 30;
  static constexpr int kLineHeight = 20;
  static constexpr int kLinkChars = 30;

  // fileCount: the files saved whole; outcomes: how every file of the run
  // ended (none when not known).
  CSaveCompleteDlg(QWidget* parent, const QString& folder, int fileCount, uint64_t byteCount, bool cancelled,
                   std::vector<FileOutcome> outcomes = {});

  // The title and the lines drawn under it, in order.
  QString Title() const;
  QStringList Lines() const;
  QLabel* Link() const { return link_; }
  QPushButton* OpenButton() const { return open_; }
  QPushButton* OkButton() const { return ok_; }
  // Shown when some file did not come back whole.
  QPushButton* DetailsButton() const { return details_; }
  int DamagedCount() const { return damaged_; }
  int FailedCount() const { return failed_; }

  // What the link shows: the whole path up to 30 characters, else its first
  // 30 followed by "...".
  static QString ShortLinkText(const QString& folder);

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  QRect Block() const;
  void OpenFolder();

  QString folder_;
  int fileCount_;
  uint64_t byteCount_;
  bool cancelled_;
  std::vector<FileOutcome> outcomes_;
  int damaged_ = 0;
  int failed_ = 0;
  QFont textFont_;
  QFont titleFont_;
  QLabel* link_;
  QPushButton* open_;
  QPushButton* ok_;
  QPushButton* details_;
};
