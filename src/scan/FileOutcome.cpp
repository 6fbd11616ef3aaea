/*
 * Helpers for a file's outcome: building ascending part lists, turning write errno values into
 * reasons, and composing a reason's text.
 */
#include "scan/FileOutcome.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/StringTable.h"
#include "app/WideText.h"

void AddFilePart(std::vector<FilePart>& parts, uint64_t offset, uint64_t length) {
  if (length == 0) return;
  // Joins only when the new part starts inside the last part or at its end: last {0,512} and new
  // {512,512} become {0,1024}. A part that starts before the last one is appended on its own.
  if (!parts.empty() && parts.back().offset + parts.back().length >= offset && parts.back().offset <= offset) {
    // Taking the larger end keeps a new part that lies wholly inside the last one from shrinking
    // it.
    const uint64_t end = std::max(parts.back().offset + parts.back().length, offset + length);
    parts.back().length = end - parts.back().offset;
    return;
  }
  parts.push_back({offset, length});
}

FileFailReason ReasonOfWriteError(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return FAIL_NO_SPACE;
    case EROFS: return FAIL_TARGET_READ_ONLY;
    case EFBIG: return FAIL_TOO_LARGE;
    case ENOMEM: return FAIL_OUT_OF_MEMORY;
    default: return FAIL_WRITE;
  }
}

std::string FailureText(const FileOutcome& outcome) {
  std::string text = WideToUtf8(LoadText(outcome.reason));
  // The reasons named after an error already say what it says.
  const bool named = outcome.reason == FAIL_NO_SPACE || outcome.reason == FAIL_TARGET_READ_ONLY ||
                     outcome.reason == FAIL_TOO_LARGE || outcome.reason == FAIL_OUT_OF_MEMORY;
  // Other reasons, such as FAIL_WRITE, get the strerror text added when an errno was kept.
  if (outcome.systemError != 0 && !named) text += std::string(": ") + std::strerror(outcome.systemError);
  return text;
}
