/*
 * Chooses a content check by a file's leading bytes and ranks two check results for the same file.
 */
#include "raw/check/ContentCheck.h"

#include <cstring>

#include "raw/check/ContentSource.h"
#include "raw/check/JpegCheck.h"
#include "raw/check/Mp4Check.h"
#include "raw/check/PngCheck.h"
#include "raw/check/ZipCheck.h"

namespace qm::raw {

namespace {

// ISO media files start with a four-byte box size, so the type is read at bytes 4 to 7.
bool IsIsoBoxType(const uint8_t* type) {
  static const char* const kTypes[] = {"ftyp", "moov", "mdat", "wide", "free", "skip", "pnot"};
  for (const char* t : kTypes) {
    if (std::memcmp(type, t, 4) == 0) return true;
  }
  return false;
}

}  // namespace

ContentCheckResult CheckContent(IContentSource& source) {
  uint8_t head[12] = {};
  // A file shorter than 12 bytes fails this read and gets the default unknown verdict.
  if (!source.Read(0, head, sizeof head)) return {};
  if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return CheckJpeg(source);
  if (std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) return CheckPng(source);
  if (std::memcmp(head, "PK\x03\x04", 4) == 0) return CheckZip(source);
  if (IsIsoBoxType(head + 4)) return CheckMp4(source);
  return {};
}

bool BetterContent(const ContentCheckResult& a, const ContentCheckResult& b) {
  // Unknown ranks between whole and broken. At equal ranks only broken results differ, so a fault
  // at 4096 beats one at 1024.
  const auto rank = [](ContentVerdict v) {
    return v == ContentVerdict::kWhole ? 2 : v == ContentVerdict::kUnknown ? 1 : 0;
  };
  if (rank(a.verdict) != rank(b.verdict)) return rank(a.verdict) > rank(b.verdict);
  return a.verdict == ContentVerdict::kBroken && a.brokenAt > b.brokenAt;
}

}  // namespace qm::raw
