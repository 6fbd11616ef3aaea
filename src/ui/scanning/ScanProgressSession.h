// The panels of one scan-and-build run: the scan panel from the start, the
// tree panel from the first call of a tree builder (the scan panel closes
// then). The callbacks live as long as the session, so the engine may call
// them until the run returns; the panels go when the session ends. The
// session is a child of the frame while it lives.
#pragma once

#include <QObject>
#include <memory>

#include "scan/BuildRootFileNode.h"
#include "ui/scanning/DIRBuildCallback.h"
#include "ui/scanning/IntelligentSearchCallback.h"

class CDRMainFrame;
class CIntelligentSearchingDialog;
class CBuildDirectoryDlg;

class CScanProgressSession : public QObject {
  Q_OBJECT

public:
  explicit CScanProgressSession(CDRMainFrame* frame);
  ~CScanProgressSession() override;

  // A cancelled scan still shows what it found up to then.
  ScanProgress Progress() { return {&scan_, &build_, true}; }
  CIntelligentSearchCallback& ScanCallback() { return scan_; }
  CDIRBuildCallback& BuildCallback() { return build_; }
  CIntelligentSearchingDialog* ScanPanel() const { return scanPanel_.get(); }
  CBuildDirectoryDlg* TreePanel() const { return treePanel_.get(); }

private:
  void OpenTreePanel();

  CDRMainFrame* frame_;
  CIntelligentSearchCallback scan_;
  CDIRBuildCallback build_;
  std::unique_ptr<CIntelligentSearchingDialog> scanPanel_;
  std::unique_ptr<CBuildDirectoryDlg> treePanel_;
};
