#include <cstdio>

#include "cli/Commands.h"

int RunDevices(const CliOptions&) {
  std::fprintf(stderr, "quillmark-recover: the device list is not available in this build\n");
  return EXIT_DEVICE_OR_TARGET;
}
