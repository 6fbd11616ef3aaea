// The shots of qm_ui_screenshots. A shot is a function that brings a window
// of the application up over the fixture card and saves it with
// ShotContext::Save; it registers itself, with the names it writes, from a
// file of its own under tests/ui/shots/:
//   bool BrowserShot(ShotContext& c) { ...; return c.Save("browser"); }
//   QM_SCREENSHOT(30, BrowserShot, "browser");
// Shots run in ascending order, each starting on the home page with the
// card's row selected; the driver goes back to the home page after each.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class CCardMainFrame;
class CCardPartiPage;
class CDRFileBrowserPage;
class QWidget;
struct DeviceRecord;

class ShotContext {
public:
  ShotContext(CCardMainFrame& frame, const DeviceRecord* card, QString outDir);

  CCardMainFrame& Frame() const { return frame_; }
  CCardPartiPage* Home() const;
  // The card's partition row, selected on the home page.
  const DeviceRecord* Card() const { return card_; }

  // Writes OUTDIR/name.png from window (the main window when null);
  // false when it could not be written.
  bool Save(const QString& name, QWidget* window = nullptr);
  const QStringList& Saved() const { return saved_; }
  // A shot another run of the driver wrote (one that needs other start-up
  // settings, such as the scale).
  void MarkSaved(const QString& name) { saved_.append(name); }

  // Scans the card at full speed; the browser page it opened (now the top
  // page), or null when nothing was found.
  CDRFileBrowserPage* ScanCard();

private:
  CCardMainFrame& frame_;
  const DeviceRecord* card_;
  QString outDir_;
  QStringList saved_;
};

using ShotFunction = bool (*)(ShotContext&);

struct Shot {
  int order;
  QStringList names;
  ShotFunction run;
};

// Every registered shot, in registration order.
std::vector<Shot>& Shots();

struct ShotRegistrar {
  ShotRegistrar(int order, QStringList names, ShotFunction run);
};

#define QM_SCREENSHOT(order, function, ...) \
  static const ShotRegistrar function##Registrar((order), QStringList{__VA_ARGS__}, (function))
