// The commands of quillmark-recover; each returns the exit code.
#pragma once

#include "cli/CliOptions.h"

int RunDevices(const CliOptions& options);
int RunScan(const CliOptions& options);
int RunRecover(const CliOptions& options);
int RunImage(const CliOptions& options);
