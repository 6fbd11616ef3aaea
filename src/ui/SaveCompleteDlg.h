// The result dialog ("Saving result"): says whether the saving completed
// or was cancelled, how many files and bytes were selected, and where they
// went, with a link to the folder and "Open Saved Path".
#pragma once

#include <QDialog>
#include <QFont>
#include <QStringList>
#include <cstdint>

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

  CSaveCompleteDlg(QWidget* parent, const QString& folder, int fileCount, uint64_t byteCount, bool cancelled);

  // The title and the lines drawn under it, in order.
  QString Title() const;
  QStringList Lines() const;
  QLabel* Link() const { return link_; }
  QPushButton* OpenButton() const { return open_; }
  QPushButton* OkButton() const { return ok_; }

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
  QFont textFont_;
  QFont titleFont_;
  QLabel* link_;
  QPushButton* open_;
  QPushButton* ok_;
};
