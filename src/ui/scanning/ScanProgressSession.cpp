#include "ui/scanning/ScanProgressSession.h"

#include "ui/scanning/BuildDirectoryDlg.h"
#include "ui/frame/DRMainFrame.h"
#include "ui/scanning/IntelligentSearchingDialog.h"

CScanProgressSession::CScanProgressSession(CDRMainFrame* frame)
    : QObject(frame),
      frame_(frame), scanPanel_(std::make_unique<CIntelligentSearchingDialog>(frame, &scan_)) {
  connect(&build_, &CDIRBuildCallback::used, this, &CScanProgressSession::OpenTreePanel, Qt::QueuedConnection);
  scanPanel_->repaint();
}

CScanProgressSession::~CScanProgressSession() {
  treePanel_.reset();
  scanPanel_.reset();
}

void CScanProgressSession::OpenTreePanel() {
  if (treePanel_) return;
  // The tree panel takes over before the scan panel goes, so the pages stay
  // disabled in between.
  treePanel_ = std::make_unique<CBuildDirectoryDlg>(frame_, &build_);
  scanPanel_.reset();
  treePanel_->repaint();
}
