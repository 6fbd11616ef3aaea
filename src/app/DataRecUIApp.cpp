/*
 * Runs start-up, the front end's event loop and exit in that order, and shows string-table
 * messages on stderr and, unless test tracing is on, in a message box.
 */
#include "app/DataRecUIApp.h"

#include <cstdio>

#include "app/DRConfig.h"
#include "app/StringTable.h"
#include "app/TestHooks.h"
#include "app/WideText.h"

int CDataRecUIApp::Run(int argc, char** argv) {
  // A failed start-up skips both the event loop and ExitInstance, and returns whatever exit code
  // InitInstance left.
  if (!InitInstance(argc, argv)) return exitCode_;
  exitCode_ = frontEnd_.RunEventLoop();
  return ExitInstance();
}

int CDataRecUIApp::ExitInstance() {
  frontEnd_.DestroyMainWindow();
  return exitCode_;
}

void CDataRecUIApp::ShowMessage(int textId, IAppFrontEnd::Icon icon) {
  std::wstring text = LoadText(textId);
  std::string narrow = WideToUtf8(text);
  std::fprintf(stderr, "%s\n", narrow.c_str());
  if (testhooks::TraceEnabled()) {
    testhooks::Trace("message " + narrow);
    return;
  }
  frontEnd_.ShowMessage(text, GetConfig().ProductName(), icon);
}
