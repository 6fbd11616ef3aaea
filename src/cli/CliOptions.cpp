/*
 * Turns the arguments of quillmark-recover into CliOptions and holds its usage text.
 * ParseCommandLine takes the command from the first argument, then walks the rest once: each
 * option is accepted only for the commands it belongs to, values are checked as they are read
 * through ParseDate and ParseSize, and the first plain argument becomes the source. After the walk
 * it checks how the options fit together. Every rejection sets a one-line error and returns false,
 * possibly with out partly filled.
 */
#include "cli/CliOptions.h"

#include <cstdio>
#include <cstring>

#include "app/TextIds.h"
#include "cli/CliText.h"
#include "fs/FileTime.h"

// The exit codes listed at the end of the text are the values of ExitCode.
const char kUsageText[] =
    "usage: quillmark-recover COMMAND [ARGUMENTS]\n"
    "\n"
    "Recovers photos, videos and other files from memory cards, disks and disk\n"
    "images. The source is only ever read.\n"
    "\n"
    "commands:\n"
    "  devices                      list the disks and devices that can be scanned, numbered\n"
    "  scan SOURCE [--list] [--json FILE] [--save FILE.qms [--force]]\n"
    "                               scan SOURCE and summarise what was found; --list prints\n"
    "                               the tree of found files, --json writes it to FILE,\n"
    "                               --save keeps the whole scan in FILE.qms for later\n"
    "  scan --session FILE.qms [--list] [--json FILE]\n"
    "                               the same from a saved scan, without scanning again\n"
    "  recover SOURCE --to DIR [FILTERS] [--sort-by date|type] [--force] [--json FILE]\n"
    "                               scan SOURCE and save the files (all of them, or those\n"
    "                               the filters select) into a new folder under DIR;\n"
    "                               --json writes the scan with how each file ended\n"
    "  recover --session FILE.qms [--source SOURCE] --to DIR [FILTERS] [--force]\n"
    "                               save files found by a saved scan; its source (where it\n"
    "                               was, or SOURCE) must be the device that was scanned\n"
    "  image SOURCE --to FILE [--map MAPFILE] [--retries N] [--reverse]\n"
    "                               copy SOURCE into the image FILE, good areas first, then\n"
    "                               the hard ones; unreadable sectors stay zero. The map\n"
    "                               (GNU ddrescue's mapfile, FILE.map unless given) records\n"
    "                               what was read: the same command again goes on where it\n"
    "                               stopped and retries what is still missing. N retries of\n"
    "                               bad sectors (default 1); --reverse reads from the end.\n"
    "                               Scans of FILE treat the sectors its map marks bad as\n"
    "                               unreadable.\n"
    "  --help, --version\n"
    "\n"
    "SOURCE is a device node (/dev/sdb, /dev/sdb1), a number from \"devices\", or an\n"
    "image file.\n"
    "\n"
    "filters of recover (all must hold):\n"
    "  --name MASK        file name mask with * and ? (case-insensitive)\n"
    "  --type EXTS        extensions, such as jpg,mov\n"
    "  --deleted-only     only deleted files\n"
    "  --raw-only         only files carved by their signature (\"Raw Files\")\n"
    "  --since DATE       modified (carved photos and clips: taken) on or after DATE\n"
    "                     (YYYY-MM-DD[ HH:MM[:SS]])\n"
    "  --until DATE       modified (taken) on or before DATE\n"
    "  --min-size N       at least N bytes (K, M, G suffixes allowed)\n"
    "  --max-size N       at most N bytes\n"
    "  --sort-by date     carved photos and clips into YYYY/YYYY-MM-DD folders by\n"
    "                     their capture time (--sort-by type, the default: one\n"
    "                     folder per file type)\n"
    "  --force            save even when DIR (or the --save file) lies on the scanned\n"
    "                     disk, or when the source of a saved scan has changed since\n"
    "\n"
    "Progress is shown on stderr when it is a terminal; Ctrl-C stops cleanly and\n"
    "keeps the files saved whole (the one being written is removed).\n"
    "\n"
    "Sectors the source cannot read are read around and count as zeros; a file\n"
    "with unreadable parts is saved with zeros there and reported as damaged.\n"
    "\n"
    "exit codes: 0 every file saved complete, 1 nothing found, 2 usage error,\n"
    "3 device or target error (or a saved scan or its source cannot be used),\n"
    "4 files saved but some damaged or not saved,\n"
    "130 cancelled (Ctrl-C, SIGTERM or SIGHUP).\n";

std::optional<uint64_t> ParseDate(const std::string& text, bool endOfDay) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char sep = 0;
  // A date alone matches three fields; a time adds the separator, hours and minutes, and
  // optionally seconds, giving 6 or 7.
  int n = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &y, &mo, &d, &sep, &h, &mi, &s);
  if (n == 3) {
    // Ten characters is exactly YYYY-MM-DD, so text after a bare date is refused: "2024-03-05x"
    // also matches three fields but is 11 long.
    if (text.size() != 10) return std::nullopt;
    uint64_t t = FileTimeFromCalendar(y, mo, d, endOfDay ? 23 : 0, endOfDay ? 59 : 0, endOfDay ? 59 : 0,
                                      endOfDay ? 999 : 0);
    // A result of 0 from FileTimeFromCalendar is taken as an impossible date.
    if (t == 0) return std::nullopt;
    // FILETIME counts 100 ns steps, 10000 per millisecond, so 23:59:59.999 plus 9999 reaches the
    // last step of the day and an --until date covers its whole day.
    return endOfDay ? t + 9999 : t;
  }
  // A time needs at least hours and minutes plus a space or T after the date; "2024-03-05 10"
  // matches only four fields and is refused.
  if ((n != 6 && n != 7) || (sep != ' ' && sep != 'T')) return std::nullopt;
  uint64_t t = FileTimeFromCalendar(y, mo, d, h, mi, s);
  if (t == 0) return std::nullopt;
  return t;
}

std::optional<uint64_t> ParseSize(const std::string& text) {
  // The first character must be a digit because std::stoull itself accepts leading spaces and a
  // minus sign, which would turn "-1" into a huge value.
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  size_t used = 0;
  unsigned long long value;
  try {
    // used ends at the first byte after the number; a value too large for unsigned long long
    // throws and is refused.
    value = std::stoull(text, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::string unit = text.substr(used);
  int shift = 0;
  // Only K has a lowercase form; "m" and "g" count as unknown units and are refused.
  if (unit == "K" || unit == "k" || unit == "KiB") shift = 10;
  else if (unit == "M" || unit == "MiB") shift = 20;
  else if (unit == "G" || unit == "GiB") shift = 30;
  else if (!unit.empty()) return std::nullopt;
  // The shift must not push bits out: UINT64_MAX >> 30 is 2^34 - 1, so "17179869184G" (2^34 GiB)
  // is refused.
  if (shift && value > (UINT64_MAX >> shift)) return std::nullopt;
  return static_cast<uint64_t>(value) << shift;
}

bool ParseCommandLine(int argc, char** argv, CliOptions* out, std::string* error) {
  // Without a command there is nothing to parse, and out is left untouched.
  if (argc < 2) {
    *error = "a command is needed";
    return false;
  }
  std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    out->command = "help";
    return true;
  }
  if (command == "--version") {
    out->command = "version";
    return true;
  }
  // Only these four commands take arguments; help and version returned above without looking at
  // the rest.
  if (command != "devices" && command != "scan" && command != "recover" && command != "image") {
    *error = "unknown command \"" + command + "\"";
    return false;
  }
  out->command = command;
  // Takes the next argument as the option's value and moves i past it, so a value starting with
  // '-' is still taken as a value.
  auto value = [&](int& i, const char* option, std::string* into) {
    if (i + 1 >= argc) {
      *error = std::string(option) + " needs a value";
      return false;
    }
    *into = argv[++i];
    return true;
  };
  // An option meant for another command, such as --list with recover, matches none of the branches
  // and ends as an unknown option; a repeated option keeps its last value.
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    std::string v;
    // --help turns any command into help and the arguments after it are not looked at.
    if (a == "--help" || a == "-h") {
      out->command = "help";
      return true;
    } else if (a == "--list" && command == "scan") {
      out->list = true;
    } else if (a == "--json" && (command == "scan" || command == "recover")) {
      if (!value(i, "--json", &out->jsonPath)) return false;
    } else if (a == "--save" && command == "scan") {
      if (!value(i, "--save", &out->savePath)) return false;
    } else if (a == "--session" && command != "devices") {
      if (!value(i, "--session", &out->sessionPath)) return false;
    } else if (a == "--source" && command != "devices") {
      if (!value(i, "--source", &out->sourceOverride)) return false;
    } else if (a == "--to" && (command == "recover" || command == "image")) {
      if (!value(i, "--to", &out->target)) return false;
    } else if (a == "--map" && command == "image") {
      if (!value(i, "--map", &out->mapPath)) return false;
    } else if (a == "--retries" && command == "image") {
      if (!value(i, "--retries", &v)) return false;
      // At most four digits keeps std::stoi in range (9999 at most) and refuses signs and spaces.
      if (v.empty() || v.size() > 4 || v.find_first_not_of("0123456789") != std::string::npos) {
        *error = CliText(qm::text::kRetriesNotANumberFrom, {v});
        return false;
      }
      out->retries = std::stoi(v);
    } else if (a == "--reverse" && command == "image") {
      out->reverse = true;
    } else if (a == "--force" && command != "devices") {
      out->force = true;
    } else if (a == "--name" && command == "recover") {
      if (!value(i, "--name", &out->nameMask)) return false;
    } else if (a == "--type" && command == "recover") {
      if (!value(i, "--type", &out->types)) return false;
    } else if (a == "--deleted-only" && command == "recover") {
      out->deletedOnly = true;
    } else if (a == "--raw-only" && command == "recover") {
      out->rawOnly = true;
    } else if (a == "--sort-by" && command == "recover") {
      if (!value(i, "--sort-by", &v)) return false;
      if (v != "date" && v != "type") {
        *error = CliText(qm::text::kSortByIsNeitherDate, {v});
        return false;
      }
      out->sortByDate = v == "date";
    } else if ((a == "--since" || a == "--until") && command == "recover") {
      if (!value(i, a.c_str(), &v)) return false;
      // --until takes the end of its day, so both bounds are inclusive.
      auto t = ParseDate(v, a == "--until");
      if (!t) {
        *error = a + ": not a date: \"" + v + "\" (use YYYY-MM-DD or YYYY-MM-DD HH:MM:SS)";
        return false;
      }
      (a == "--since" ? out->since : out->until) = t;
    } else if ((a == "--min-size" || a == "--max-size") && command == "recover") {
      if (!value(i, a.c_str(), &v)) return false;
      auto n = ParseSize(v);
      if (!n) {
        *error = a + ": not a size: \"" + v + "\"";
        return false;
      }
      (a == "--min-size" ? out->minSize : out->maxSize) = n;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      *error = "unknown option \"" + a + "\" for " + command;
      return false;
    } else if (out->source.empty() && command != "devices") {
      out->source = a;
    } else {
      *error = "unexpected argument \"" + a + "\"";
      return false;
    }
  }
  // The pairings are checked only after the walk, since options may come in any order.
  if (!out->sessionPath.empty() && !out->source.empty()) {
    *error = "give either a SOURCE to scan or --session FILE.qms (its source goes with --source)";
    return false;
  }
  if (!out->sessionPath.empty() && !out->savePath.empty()) {
    *error = "--save needs a SOURCE to scan; a saved scan is saved already";
    return false;
  }
  if (out->sessionPath.empty() && !out->sourceOverride.empty()) {
    *error = "--source names the source of a saved scan and goes with --session";
    return false;
  }
  // A source can come either as SOURCE or through the saved scan.
  if (command != "devices" && out->source.empty() && out->sessionPath.empty()) {
    *error = command + " needs a SOURCE";
    return false;
  }
  // --to is accepted only for recover and image, and both need it.
  if (command == "recover" && out->target.empty()) {
    *error = "recover needs --to DIR";
    return false;
  }
  if (command == "image" && out->target.empty()) {
    *error = CliText(qm::text::kImageNeedsToFILE);
    return false;
  }
  return true;
}
