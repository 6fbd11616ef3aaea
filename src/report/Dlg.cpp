/*
 * Builds the crash report dialog and sends the report. The constructor collects the report's files
 * from setup_.folder and lays out the description box, a link to CDetails and the two buttons.
 * Send packs the ticked files into a zip archive through PackFiles, hands it and the description
 * to SendReportMail, and closes the dialog whether or not the mail went out. CDetails edits the
 * send flags of files_ in place, so the boxes ticked through ShowContents decide what PackFiles
 * packs.
 */
#include "report/Dlg.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "report/Details.h"
#include "report/ReportMail.h"
#include "report/ZipWriter.h"

namespace {

// Limits in characters: 131072 for the description box, 998 for the mail subject and 65534 for the
// mail body.
constexpr int kMaxDescription = 131072;
constexpr int kMaxSubject = 998;
constexpr int kMaxBody = 65534;
constexpr int kIconSide = 32;

// The program's own icon: the one its desktop installation put into the
// icon theme, else the one built into the executable, else the
// application's.
QIcon ProgramIcon() {
  // Tries the icon theme first, then the built-in resource, then the application's window icon.
  QIcon icon = QIcon::fromTheme(QStringLiteral("quillmark"));
  const QString builtIn = QStringLiteral(":/art/128.svg");
  if (icon.isNull() && QFile::exists(builtIn)) icon = QIcon(builtIn);
  if (icon.isNull()) icon = QApplication::windowIcon();
  return icon;
}

QLabel* Text(const QString& text, QWidget* parent, bool bold = false) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

// The white band at the top: what happened, and the program's icon.
QWidget* HeaderBand(const QString& productName, const QIcon& icon, QWidget* parent) {
  auto* band = new QWidget(parent);
  band->setObjectName(QStringLiteral("HeaderBand"));
  QPalette palette = band->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  band->setPalette(palette);
  band->setAutoFillBackground(true);
  // The text takes all the stretch, and the icon keeps a fixed 32-pixel square at the right.
  QLabel* text = Text(
      QStringLiteral("%1 has encountered a problem and needs to close.  We are sorry for the inconvenience.").arg(productName),
      band, true);
  text->setObjectName(QStringLiteral("ProblemText"));
  auto* picture = new QLabel(band);
  picture->setObjectName(QStringLiteral("ProgramIcon"));
  picture->setPixmap(icon.pixmap(kIconSide, kIconSide));
  picture->setAlignment(Qt::AlignRight | Qt::AlignTop);
  auto* layout = new QHBoxLayout(band);
  layout->setContentsMargins(22, 8, 11, 10);
  layout->addWidget(text, 1, Qt::AlignTop);
  layout->addSpacing(16);
  layout->addWidget(picture, 0, Qt::AlignTop);
  return band;
}

}  // namespace

CDlg::CDlg(ReportSetup setup, QWidget* parent) : QDialog(parent), setup_(std::move(setup)) {
  setObjectName(QStringLiteral("ErrorReport"));
  setWindowTitle(setup_.productName);
  const QIcon icon = ProgramIcon();
  setWindowIcon(icon);
  files_ = CollectReportFiles(setup_.folder);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);

  description_ = new QPlainTextEdit(this);
  description_->setObjectName(QStringLiteral("Description"));
  description_->setTabChangesFocus(true);
  connect(description_, &QPlainTextEdit::textChanged, this, [this] {
    QTextDocument* document = description_->document();
    // characterCount includes a final paragraph separator, hence the -1. Anything past
    // kMaxDescription is removed. That edit raises textChanged again, but the text is then within
    // the limit and the handler returns.
    if (document->characterCount() - 1 <= kMaxDescription) return;
    QTextCursor cut(document);
    cut.setPosition(kMaxDescription);
    cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
  });

  auto* link = new QLabel(QStringLiteral("<a href=\"contents\">Click Here.</a>"), this);
  link->setObjectName(QStringLiteral("ContentsLink"));
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(link, &QLabel::linkActivated, this, &CDlg::ShowContents);
  auto* linkRow = new QHBoxLayout;
  linkRow->addWidget(new QLabel(QStringLiteral("To see what this report contains,"), this));
  linkRow->addWidget(link);
  linkRow->addStretch();

  auto* send = new QPushButton(QStringLiteral("Send Error Report"), this);
  send->setObjectName(QStringLiteral("SendButton"));
  connect(send, &QPushButton::clicked, this, &CDlg::Send);
  auto* dontSend = new QPushButton(QStringLiteral("Don't Send"), this);
  dontSend->setObjectName(QStringLiteral("DontSendButton"));
  // Don't Send is the default button and gets focus, so pressing Enter does not send the report.
  dontSend->setDefault(true);
  connect(dontSend, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(send);
  buttons->addWidget(dontSend);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(11, 6, 11, 11);
  body->setSpacing(8);
  body->addWidget(Text(
      QStringLiteral("If you were in the middle of something, the information you were working on might be lost."), this));
  body->addWidget(Text(QStringLiteral("Please tell us about this problem."), this, true));
  body->addWidget(Text(QStringLiteral("We have created an error report that you can send to us.  We will treat this "
                                      "report as confidential and anonymous."),
                       this));
  body->addWidget(Text(QStringLiteral("To help us diagnose the cause of this error and improve this software, please "
                                      "describe what you were doing when this error occurred, and send this report to "
                                      "us."),
                       this));
  body->addWidget(Text(QStringLiteral("Describe what you were doing when the error occurred  (optional):"), this));
  body->addWidget(description_, 1);
  body->addLayout(linkRow);
  body->addSpacing(4);
  body->addLayout(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(HeaderBand(setup_.productName, icon, this));
  layout->addWidget(line);
  layout->addLayout(body);
  resize(470, 470);
  dontSend->setFocus();
}

void CDlg::ShowContents() {
  // With no files collected, the link does nothing.
  if (files_.empty()) return;
  CDetails details(files_, this);
  details.exec();
}

void CDlg::Send() {
  const QString subject = QStringLiteral("Error report for %1").arg(setup_.ApplicationName()).left(kMaxSubject);
  // The box can hold up to 131072 characters, but the mail body takes only the first 65534.
  const QString body = description_->toPlainText().left(kMaxBody);
  const QString archive = setup_.ArchivePath();
  // The archive is written before the empty check, and exists only when at least one ticked file
  // was found.
  const int added = PackFiles(archive);
  // With nothing to send, a message appears and the dialog stays open.
  if (added == 0 && body.isEmpty()) {
    ShowMessage(QStringLiteral("Please select a file to send, or enter  \na message describing the problem."));
    return;
  }
  // The dialog waits, disabled, while the mail client takes the report.
  setEnabled(false);
  const bool sent =
      SendReportMail({setup_.supportEmail, setup_.supportName, subject, body, added > 0 ? archive : QString()});
  setEnabled(true);
  activateWindow();
  if (!sent) {
    ShowMessage(QStringLiteral("The error report was not sent.  Please send the file\n    '%1'\nto %2.")
                    .arg(archive, setup_.supportEmail));
  }
  // The dialog closes even when sending failed. In that case the message has already named the
  // archive and the address.
  accept();
}

int CDlg::PackFiles(const QString& archivePath) {
  CZipWriter zip;
  // The archive is created on the first ticked file that exists, so nothing is written when no
  // file qualifies.
  bool created = false;
  int added = 0;
  for (const ReportFileEntry& file : files_) {
    if (!file.send || !QFileInfo::exists(file.path)) continue;
    if (!created) {
      created = true;
      // If the archive cannot be created, the result is 0, as if no file had been ticked.
      if (!zip.Create(QFile::encodeName(archivePath).toStdString())) return 0;
    }
    const QByteArray name = QFile::encodeName(QFileInfo(file.path).fileName());
    // Each file is stored under its base name. Only adds that succeed are counted.
    if (zip.AddFile(QFile::encodeName(file.path).toStdString(), name.toStdString())) ++added;
  }
  if (!created) return 0;
  // An archive without its directory is of no use to anybody.
  if (!zip.Close()) {
    // When Close fails, the half-written archive is removed and the result is 0.
    QFile::remove(archivePath);
    return 0;
  }
  return added;
}

void CDlg::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, setup_.productName, text, QMessageBox::Ok, this);
  box.exec();
}
