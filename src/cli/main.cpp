/*
 * Parses the command line, answers help and version straight away, and otherwise starts the log
 * and the interrupt handler before handing the options to the runner for the chosen command. Each
 * path ends by returning that runner's exit code, or EXIT_USAGE or EXIT_DONE.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/DRConfig.h"
#include "app/Log.h"
#include "app/WideText.h"
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "cli/Interrupt.h"

namespace {

// The log goes to the user's state folder, not to the working folder.
void StartLog() {
  // XDG_STATE_HOME wins over HOME, and an empty value counts as unset; with neither set no log is
  // started at all.
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path dir;
  if (state && *state) dir = std::filesystem::path(state) / "quillmark";
  else if (home && *home) dir = std::filesystem::path(home) / ".local/state/quillmark";
  else return;
  std::error_code ec;
  // The error_code overload reports failure through ec instead of throwing, so a folder that
  // cannot be made does not stop the program here.
  std::filesystem::create_directories(dir, ec);
  InitLogA((dir / "quillmark-recover.log").c_str(), LOG_INFO, 0);
}

}  // namespace

int main(int argc, char** argv) {
  CliOptions options;
  std::string error;
  if (!ParseCommandLine(argc, argv, &options, &error)) {
    std::fprintf(stderr, "quillmark-recover: %s (see --help)\n", error.c_str());
    return EXIT_USAGE;
  }
  if (options.command == "help") {
    std::fputs(kUsageText, stdout);
    return EXIT_DONE;
  }
  if (options.command == "version") {
    const CDRConfig& config = GetConfig();
    std::printf("%s %s\n", WideToUtf8(config.ProductName()).c_str(), WideToUtf8(config.VersionText()).c_str());
    return EXIT_DONE;
  }
  // Started only after help and version have returned, so those two commands never write a log.
  StartLog();
  InstallInterruptHandler();
  if (options.command == "devices") return RunDevices(options);
  if (options.command == "scan") return RunScan(options);
  if (options.command == "image") return RunImage(options);
  // Any command other than help, version, devices, scan and image ends up here.
  return RunRecover(options);
}
