/*
 * Test helpers that run shell commands through popen to build fixtures, hash files and attach loop
 * devices, plus whole-file reads and writes, self-removing temporary folders and log capture.
 * RunCommand carries every shell call, and Quoted wraps image and file paths before they reach the
 * shell. CaptureLog must succeed before CapturedLog returns any log text.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/Log.h"

namespace qmtest {

namespace {

// Wraps s in single quotes for the shell and turns each embedded quote into '\'' so that it's
// becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::string SourceDir() { return QM_SOURCE_DIR; }

int RunCommand(const std::string& command, std::string* out) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 4096> buf;
  size_t n;
  // The pipe is drained even when out is null, so the child never blocks writing into a full pipe.
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) {
    if (out) out->append(buf.data(), n);
  }
  int status = ::pclose(pipe);
  if (status == -1) return -1;
  // A normal exit returns its exit code. A death by signal maps to 128 plus the signal number, so
  // SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string FixturePath(const std::string& name, std::string* skipReason) {
  std::string out;
  // Stderr goes to a per-fixture file under /tmp so that its text can be quoted in the skip or
  // failure message.
  std::string cmd = SourceDir() + "/tests/fixtures/fixture.sh " + name + " 2>/tmp/qm-fixture-" + name + ".err";
  int rc = RunCommand(cmd, &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // Success needs both exit code 0 and a non-empty path on stdout, after trailing newlines are
  // trimmed.
  if (rc == 0 && !out.empty()) return out;
  std::ifstream err("/tmp/qm-fixture-" + name + ".err");
  std::string why((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  // Exit code 77 from the script means the fixture cannot be built on this machine. That is a
  // skip, not a failure.
  if (rc == 77) {
    if (skipReason) *skipReason = "fixture " + name + " cannot be built here: " + why;
    return {};
  }
  // ADD_FAILURE does not abort, so the skip reason is still filled and the caller's skip macro
  // ends the test.
  ADD_FAILURE() << "building fixture " << name << " failed (" << rc << "): " << why;
  if (skipReason) *skipReason = "fixture " + name + " failed to build";
  return {};
}

std::string Sha256OfFile(const std::string& path) {
  std::string out;
  // From standard input: sha256sum escapes the output line of a name that
  // holds a backslash.
  RunCommand("sha256sum < " + Quoted(path), &out);
  // The digest is the first 64 characters: 256 bits written as hex.
  return out.substr(0, 64);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "qmtest-XXXXXX").string();
  char* made = ::mkdtemp(tmpl.data());
  path_ = made ? made : tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}


LoopDevice::LoopDevice(const std::string& image, uint64_t offset, uint64_t sizeLimit) {
  if (::geteuid() != 0) {
    skipReason_ = "loop devices need root; this test runs as uid " + std::to_string(::geteuid());
    return;
  }
  // -f takes the first free loop device, --show prints its path, and -r attaches it read-only.
  std::string cmd = "losetup -f --show -r";
  // A zero offset or size limit leaves that option out, so the device spans the whole image.
  if (offset) cmd += " -o " + std::to_string(offset);
  if (sizeLimit) cmd += " --sizelimit " + std::to_string(sizeLimit);
  cmd += " " + Quoted(image) + " 2>&1";
  std::string out;
  int rc = RunCommand(cmd, &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // Output that does not start with /dev/loop counts as failure even with exit code 0. rfind at
  // position 0 is a prefix test.
  if (rc != 0 || out.rfind("/dev/loop", 0) != 0) {
    skipReason_ = "no loop device could be attached (losetup: " + out + ")";
    return;
  }
  path_ = out;
}

LoopDevice::~LoopDevice() {
  if (!path_.empty()) RunCommand("losetup -d " + Quoted(path_) + " 2>/dev/null");
}

namespace {

struct LogFile {
  // The pid in the name keeps parallel test processes apart. The destructor removes the file when
  // the process exits.
  std::string path = (std::filesystem::temp_directory_path() / ("qmtest-log-" + std::to_string(::getpid()))).string();
  bool captured = false;
  ~LogFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

LogFile& TheLogFile() {
  static LogFile file;
  return file;
}

}  // namespace

// A marker line is written and then looked for in the file. If something else set the log up
// first, the marker lands elsewhere and captured stays false. A false result is not remembered, so
// a later call tries again.
bool CaptureLog() {
  LogFile& f = TheLogFile();
  if (!f.captured) {
    InitLogA(f.path.c_str(), LOG_TRACE, 0);
    const char* marker = "qmtest: log captured";
    LogA(LOG_INFO, "%s", marker);
    f.captured = ReadWholeFile(f.path).find(marker) != std::string::npos;
  }
  return f.captured;
}

std::string CapturedLog() { return ReadWholeFile(TheLogFile().path); }

size_t CountOccurrences(const std::string& s, const std::string& text) {
  size_t n = 0;
  // Matches do not overlap, since the search resumes after each match: "aaaa" holds "aa" twice,
  // not three times.
  for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + text.size())) ++n;
  return n;
}

}  // namespace qmtest
