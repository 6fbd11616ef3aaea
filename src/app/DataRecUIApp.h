// The application object: start-up, the front end's event loop, and exit.
#pragma once

#include "app/IAppFrontEnd.h"

class CDRConfig;

class CDataRecUIApp {
public:
  explicit CDataRecUIApp(IAppFrontEnd& frontEnd) : frontEnd_(frontEnd) {}
  virtual ~CDataRecUIApp() = default;
  CDataRecUIApp(const CDataRecUIApp&) = delete;
  CDataRecUIApp& operator=(const CDataRecUIApp&) = delete;

  // The whole start-up; false ends the process.
  virtual bool InitInstance(int argc, char** argv) = 0;
  // Destroys the main window; returns the exit code.
  virtual int ExitInstance();
  virtual const CDRConfig& GetConfig() const = 0;

  // Start-up, then the event loop and ExitInstance when start-up succeeded.
  // Returns the process's exit code.
  int Run(int argc, char** argv);

protected:
  // A message box of the string-table text, with the product name as
  // caption. The text also goes to stderr, for a launcher started from a
  // terminal.
  void ShowMessage(int textId, IAppFrontEnd::Icon icon);

  IAppFrontEnd& frontEnd_;
  int exitCode_ = 0;
};
