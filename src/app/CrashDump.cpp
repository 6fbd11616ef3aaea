/*
 * Writes a crash report to a file descriptor: the title, process id, signal number and name, the
 * signal code, then the sending process or the fault address, a backtrace of up to 64 frames and
 * the last bytes of the log buffer. Numbers are formatted by hand rather than with printf.
 */
#include "app/CrashDump.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

// Only write(2) and stack buffers: no locks, no allocation.
void Put(int fd, const char* text, size_t len) {
  while (len > 0) {
    ssize_t n = ::write(fd, text, len);
    // A failed or empty write drops the rest of the text instead of retrying.
    if (n <= 0) return;
    text += n;
    len -= static_cast<size_t>(n);
  }
}

void Put(int fd, const char* text) { Put(fd, text, std::strlen(text)); }

void PutDecimal(int fd, long long value) {
  char buf[24];
  size_t i = sizeof(buf);
  bool negative = value < 0;
  // Negating in unsigned keeps the most negative value from overflowing; -42 gives v = 42, digits
  // "42", then "-".
  unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  // The do-while writes "0" for zero.
  do {
    buf[--i] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (negative) buf[--i] = '-';
  Put(fd, buf + i, sizeof(buf) - i);
}

void PutHex(int fd, uintptr_t value) {
  char buf[2 + 2 * sizeof(uintptr_t)];
  buf[0] = '0';
  buf[1] = 'x';
  // Fixed width, high nibble first: on a 64-bit build 0x1f prints as 0x000000000000001f.
  for (size_t i = 0; i < 2 * sizeof(uintptr_t); ++i) {
    unsigned nibble = (value >> (4 * (2 * sizeof(uintptr_t) - 1 - i))) & 0xF;
    buf[2 + i] = static_cast<char>(nibble < 10 ? '0' + nibble : 'a' + nibble - 10);
  }
  Put(fd, buf, sizeof(buf));
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

// A fault raised by the processor carries the faulting address; a signal
// sent by a process (kill, abort) carries the sender instead.
bool SentByProcess(const siginfo_t* info) { return info->si_code <= 0; }

void PutLogTail(int fd, const unsigned char* buffer, uint32_t capacity) {
  if (!buffer || capacity < 4) return;
  // The first four bytes hold the count of bytes used, and the text follows; the count is read as
  // an atomic load.
  uint32_t used = std::atomic_ref<uint32_t>(*const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(buffer)))
                      .load(std::memory_order_relaxed);
  // The count is clamped to the buffer, then only the last kCrashDumpLogTail bytes are kept; with
  // capacity 1028 and a count of 5000, used becomes 1024.
  if (used > capacity - 4) used = capacity - 4;
  uint32_t tail = used < kCrashDumpLogTail ? used : kCrashDumpLogTail;
  Put(fd, reinterpret_cast<const char*>(buffer + 4 + used - tail), tail);
}

}  // namespace

void WriteCrashDump(int fd, const CrashDumpInfo& dump) {
  Put(fd, dump.title ? dump.title : "crash dump");
  Put(fd, "\ncrash dump\nprocess: ");
  PutDecimal(fd, ::getpid());
  Put(fd, "\nsignal: ");
  PutDecimal(fd, dump.signal);
  Put(fd, " ");
  Put(fd, SignalName(dump.signal));
  if (dump.info) {
    Put(fd, "\ncode: ");
    PutDecimal(fd, dump.info->si_code);
    if (SentByProcess(dump.info)) {
      Put(fd, "\nsent by process: ");
      PutDecimal(fd, dump.info->si_pid);
    } else {
      Put(fd, "\naddress: ");
      PutHex(fd, reinterpret_cast<uintptr_t>(dump.info->si_addr));
    }
  }
  Put(fd, "\nbacktrace:\n");
  void* frames[64];
  int count = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, count, fd);
  Put(fd, "log tail:\n");
  PutLogTail(fd, dump.logBuffer, dump.logCapacity);
  Put(fd, "\nend of dump\n");
}
