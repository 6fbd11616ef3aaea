// The command line of quillmark-recover.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum ExitCode {
  EXIT_DONE = 0,
  EXIT_NOTHING_FOUND = 1,
  EXIT_USAGE = 2,
  EXIT_DEVICE_OR_TARGET = 3,
  EXIT_INCOMPLETE = 4,   // something was saved, but some files are damaged or were not saved
  EXIT_CANCELLED = 130,  // as a shell reports a process ended by Ctrl-C
};

struct CliOptions {
  std::string command;  // "devices", "scan", "recover", "image", "help" or "version"
  std::string source;   // a device node, an image file, or a number from "devices"
  std::string savePath;     // scan --save: where the scan is saved
  std::string sessionPath;  // --session: a saved scan used instead of scanning
  std::string sourceOverride;  // --source: where the saved scan's source is now
  bool list = false;
  std::string jsonPath;
  std::string target;  // the folder of "recover", the image file of "image"
  bool force = false;  // save on the scanned disk; use a changed source of a saved scan
  // Options of "image".
  std::string mapPath;  // empty: the target with ".map" appended
  int retries = 1;
  bool reverse = false;
  // Filters of "recover".
  std::string nameMask;
  std::string types;  // "jpg,mov" or ".jpg;.mov"
  bool deletedOnly = false;
  bool rawOnly = false;
  std::optional<uint64_t> since;  // FILETIME, inclusive
  std::optional<uint64_t> until;  // FILETIME, inclusive
  std::optional<uint64_t> minSize;
  std::optional<uint64_t> maxSize;
  // --sort-by date: carved photos and clips in YYYY/YYYY-MM-DD folders.
  bool sortByDate = false;
};

// False with a one-line reason on a usage error.
bool ParseCommandLine(int argc, char** argv, CliOptions* out, std::string* error);

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]" (also with "T") as a FILETIME of
// that calendar time; a date alone means its first moment, or with endOfDay
// its last.
std::optional<uint64_t> ParseDate(const std::string& text, bool endOfDay);
// Bytes, with an optional K, M or G (powers of 1024).
std::optional<uint64_t> ParseSize(const std::string& text);

extern const char kUsageText[];
