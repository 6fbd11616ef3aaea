// The preview window of one found file: its bytes as text, as a
// hexadecimal dump and as a picture, on three tabs. It owns the bytes.
#pragma once

#include <QDialog>
#include <cstdint>
#include <vector>

class QTabWidget;
class CImageWindow;
class DRHexViewer;
class DRTextViewer;

class DRFilePreviewDlg : public QDialog {
  Q_OBJECT

public:
  enum Tab { kTextTab = 0, kHexTab = 1, kPictureTab = 2 };

  DRFilePreviewDlg(QWidget* parent, std::vector<uint8_t> bytes, const QString& name);

  QTabWidget* Tabs() const { return tabs_; }
  DRTextViewer* TextPage() const { return text_; }
  DRHexViewer* HexPage() const { return hex_; }
  CImageWindow* PicturePage() const { return picture_; }

private:
  std::vector<uint8_t> bytes_;
  QTabWidget* tabs_;
  DRTextViewer* text_;
  DRHexViewer* hex_;
  CImageWindow* picture_;
};
