#include <cstdio>
#include <cstring>

#include "app/DRConfig.h"
#include "app/WideText.h"

int main(int argc, char** argv) {
  const CDRConfig& config = GetConfig();
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", WideToUtf8(config.ProductName()).c_str(), WideToUtf8(config.VersionText()).c_str());
    return 0;
  }
  std::fprintf(stderr, "usage: quillmark-recover --version\n");
  return 2;
}
