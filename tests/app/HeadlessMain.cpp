// `quillmark` without a display: the same start-up and process model with a
// front end that shows nothing, so that the process tests also run where the
// Qt front end is not built (the sanitizer build).
#include "app/IAppFrontEnd.h"
#include "app/CardRecoveryApp.h"

namespace {

class CHeadlessFrontEnd : public IAppFrontEnd {
public:
  void ShowMessage(const std::wstring&, const std::wstring&, Icon) override {}
  bool CreateMainWindow(const std::wstring&) override { return true; }
  int RunEventLoop() override { return 0; }
  void DestroyMainWindow() override {}
  int RunReport() override { return 0; }
};

}  // namespace

int main(int argc, char** argv) {
  CHeadlessFrontEnd frontEnd;
  CCardRecoveryApp app(frontEnd);
  return app.Run(argc, argv);
}
