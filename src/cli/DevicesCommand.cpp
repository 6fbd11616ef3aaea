/*
 * Lists the scannable disks and devices; exit code 1 when none exist.
 */
#include <cstdio>

#include "cli/Commands.h"
#include "cli/DeviceCatalog.h"

int RunDevices(const CliOptions&) {
  DeviceCatalog catalog;
  catalog.Load();
  catalog.Print(stdout);
  return catalog.Count() == 0 ? EXIT_NOTHING_FOUND : EXIT_DONE;
}
