// What the start-up needs from the windowing front end. The start-up itself
// does not depend on a toolkit; `quillmark` hands in its Qt front end.
#pragma once

#include <string>

class IAppFrontEnd {
public:
  enum Icon { kInformation, kWarning, kError };

  // A modal message box.
  virtual void ShowMessage(const std::wstring& text, const std::wstring& caption, Icon icon) = 0;
  // Creates and shows the working process's main window; false on failure.
  virtual bool CreateMainWindow(const std::wstring& caption) = 0;
  // Runs until the main window has closed; returns the exit code.
  virtual int RunEventLoop() = 0;
  virtual void DestroyMainWindow() = 0;
  // Brings the main window to the front when a second start asks through
  // the socket at path (platform/LocalRequest.h); front ends without a
  // window ignore it.
  virtual void ListenForRaise(const std::string& path) {}
  // The report process: shows the error report until it is closed.
  virtual int RunReport() = 0;
  virtual ~IAppFrontEnd() = default;
};
