/*
 * Prepares a report file for viewing. ReadFileHead reads at most a limit of bytes from a regular
 * file without following a link. IsTextContent decides from the first 100 bytes whether the bytes
 * are shown as text. HexDumpText formats them as offset-prefixed rows of 16 bytes with CRLF line
 * ends.
 */
#include "report/ReportFileView.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

constexpr size_t kTextTestBytes = 100;
constexpr size_t kMostNonTextBytes = 4;
constexpr size_t kBytesPerLine = 16;

// Printable ASCII, plus tab, line feed, vertical tab, form feed and carriage return.
bool IsTextByte(uint8_t b) { return (b >= 0x20 && b <= 0x7E) || (b >= 0x09 && b <= 0x0D); }

}  // namespace

std::vector<uint8_t> ReadFileHead(const std::string& path, size_t limit) {
  std::vector<uint8_t> bytes;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    bytes.resize(limit);
    size_t got = 0;
    while (got < limit) {
      ssize_t n = ::read(fd, bytes.data() + got, limit - got);
      // A read cut short by a signal is retried; end of file or any other error keeps what was
      // read so far.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);
  }
  ::close(fd);
  return bytes;
}

bool IsTextContent(const std::vector<uint8_t>& bytes) {
  const size_t n = std::min(bytes.size(), kTextTestBytes);
  const size_t nonText = static_cast<size_t>(
      std::count_if(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n), [](uint8_t b) { return !IsTextByte(b); }));
  return nonText <= kMostNonTextBytes;
}

std::string HexDumpText(const std::vector<uint8_t>& bytes) {
  // The +1 always adds a row, so 32 bytes give three rows, the last one all zeros at offset 0x20.
  const size_t lines = bytes.size() / kBytesPerLine + 1;
  std::string out;
  out.reserve(lines * 80);
  char buf[24];
  for (size_t line = 0; line < lines; ++line) {
    const size_t base = line * kBytesPerLine;
    uint8_t b[kBytesPerLine] = {};
    for (size_t i = 0; i < kBytesPerLine && base + i < bytes.size(); ++i) b[i] = bytes[base + i];
    std::snprintf(buf, sizeof(buf), "0x%08zx: ", base);
    out += buf;
    for (size_t w = 0; w < kBytesPerLine; w += 4) {
      const uint32_t word = uint32_t{b[w]} | (uint32_t{b[w + 1]} << 8) | (uint32_t{b[w + 2]} << 16) |
                            (uint32_t{b[w + 3]} << 24);
      std::snprintf(buf, sizeof(buf), "%08x ", word);
      out += buf;
    }
    for (uint8_t c : b) out += (c < 0x20 || c >= 0x7F) ? '.' : static_cast<char>(c);
    out += "\r\n";
  }
  out += "\r\n";
  return out;
}
