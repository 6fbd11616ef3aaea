/*
 * Turns mountinfo text into MountEntry records and answers questions about them. Parse splits each
 * line on blanks. It takes the device, root and mount point from fixed positions and the file
 * system and source from after the "-" separator, and skips lines that do not fit. MountPointOf
 * and MountContaining search the parsed entries, and FindMountedDevice loads a fresh table on each
 * call.
 */
#include "storage/MountInfo.h"

#include <sys/sysmacros.h>

#include <charconv>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// A run of blanks separates two fields and no empty field is made; for example, "a  b" gives "a"
// and "b".
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ') ++at;
    size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

bool ParseDevice(std::string_view field, uint32_t* major, uint32_t* minor) {
  const size_t colon = field.find(':');
  if (colon == std::string_view::npos) return false;
  const char* end = field.data() + field.size();
  auto [afterMajor, e1] = std::from_chars(field.data(), field.data() + colon, *major);
  auto [afterMinor, e2] = std::from_chars(field.data() + colon + 1, end, *minor);
  // Both numbers must fill their parts exactly: "8:1" passes, while "8:1x" and ":1" fail.
  return e1 == std::errc() && e2 == std::errc() && afterMajor == field.data() + colon && afterMinor == end;
}

bool IsUnder(const std::string& path, const std::string& mountPoint) {
  // The root mount holds every absolute path.
  if (mountPoint == "/") return !path.empty() && path[0] == '/';
  if (path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
  // The match must end at a path boundary, so /mnt/a is under /mnt but /mnt/ab is not.
  return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

}  // namespace

MountTable MountTable::Load(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str());
}

MountTable MountTable::Parse(std::string_view text) {
  MountTable table;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string_view> f = SplitFields(text.substr(at, end - at));
    at = end + 1;
    // id parent major:minor root mount-point options [optional...] - fstype source super-options
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    // A line needs its five leading fields and two fields after the dash; shorter lines, including
    // an empty last line, are skipped.
    if (f.size() < 5 || dash + 2 >= f.size()) continue;
    MountEntry e;
    if (!ParseDevice(f[2], &e.major, &e.minor)) continue;
    e.root = UnescapeMountField(std::string(f[3]));
    e.mountPoint = UnescapeMountField(std::string(f[4]));
    e.fileSystem = UnescapeMountField(std::string(f[dash + 1]));
    e.source = UnescapeMountField(std::string(f[dash + 2]));
    table.entries_.push_back(std::move(e));
  }
  return table;
}

std::string MountTable::MountPointOf(uint32_t major, uint32_t minor) const {
  const MountEntry* found = nullptr;
  for (const MountEntry& e : entries_) {
    if (e.major != major || e.minor != minor) continue;
    // An entry that mounts the whole file system wins at once; otherwise the first matching entry
    // is kept.
    if (e.root == "/") return e.mountPoint;
    if (!found) found = &e;
  }
  return found ? found->mountPoint : std::string();
}

const MountEntry* MountTable::MountContaining(const std::string& path) const {
  const MountEntry* best = nullptr;
  for (const MountEntry& e : entries_) {
    // Later mounts over the same point hide earlier ones, so ties go to the last.
    if (IsUnder(path, e.mountPoint) && (!best || e.mountPoint.size() >= best->mountPoint.size())) best = &e;
  }
  return best;
}

std::string UnescapeMountField(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // An escape needs three octal digits after the backslash; "\040" becomes a blank, and anything
    // else is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

bool FindMountedDevice(const std::string& path, dev_t* device) {
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return false;
  const std::string wanted = resolved;
  bool found = false;
  const MountTable mounts = MountTable::Load();
  for (const MountEntry& e : mounts.Entries()) {
    if (e.mountPoint != wanted) continue;
    *device = makedev(e.major, e.minor);
    found = true;
  }
  return found;
}
