/*
 * Drives WriteCrashDump with hand-built signal information and a log buffer laid out as a 4-byte
 * count followed by text. The dump is written to a file and the text read back is checked. One
 * case covers a fault with an address and a count longer than the tail; the other covers a signal
 * sent by another process with a count larger than the buffer.
 */
#include "app/CrashDump.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "ChildRunner.h"
#include "TestSupport.h"

namespace {

// Opens with O_TRUNC, so the text returned holds only this dump's bytes.
std::string DumpOf(const CrashDumpInfo& info) {
  qmtest::TempDir dir;
  const std::string path = dir.str() + "/vtxdump0.dmp";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  WriteCrashDump(fd, info);
  ::close(fd);
  return qmtest::ReadText(path);
}

std::vector<unsigned char> LogBuffer(uint32_t count, const std::string& text) {
  // The buffer is 0x20000 bytes, all zero, so any byte past the text reads as NUL.
  std::vector<unsigned char> buffer(0x20000, 0);
  // The count takes the first 4 bytes in host byte order, and the text starts right after it.
  std::memcpy(buffer.data(), &count, 4);
  std::memcpy(buffer.data() + 4, text.data(), text.size());
  return buffer;
}

TEST(CrashDumpTest, AFaultNamesSignalAddressStackAndTheLogTail) {
  siginfo_t si{};
  si.si_signo = SIGBUS;
  si.si_code = BUS_ADRERR;
  si.si_addr = reinterpret_cast<void*>(0x1234);
  // The text is kCrashDumpLogTail plus 15 bytes long, so the dump has to drop the first 15 bytes
  // and keep the newest ones.
  std::string text = std::string(kCrashDumpLogTail, 'o') + "the last line\r\n";
  auto buffer = LogBuffer(static_cast<uint32_t>(text.size()), text);
  CrashDumpInfo info;
  info.title = "Quillmark Memory Card Recovery | 1.1";
  info.signal = SIGBUS;
  info.info = &si;
  info.logBuffer = buffer.data();
  info.logCapacity = static_cast<uint32_t>(buffer.size());

  std::string dump = DumpOf(info);
  EXPECT_EQ(dump.rfind("Quillmark Memory Card Recovery | 1.1\n", 0), 0u);
  EXPECT_NE(dump.find("\nsignal: 7 SIGBUS\n"), std::string::npos);
  // The address is printed as 16 zero-padded hex digits.
  EXPECT_NE(dump.find("\naddress: 0x0000000000001234\n"), std::string::npos);
  EXPECT_NE(dump.find("\nbacktrace:\n"), std::string::npos);
  // The tail is the last bytes of the text in use, the oldest left out.
  std::string tail = text.substr(text.size() - kCrashDumpLogTail);
  EXPECT_NE(dump.find("log tail:\n" + tail + "\nend of dump\n"), std::string::npos);
}

TEST(CrashDumpTest, ASentSignalNamesTheSenderAndADamagedCountIsClamped) {
  siginfo_t si{};
  si.si_signo = SIGSEGV;
  si.si_code = SI_USER;
  si.si_pid = 4321;
  // The count 0xFFFFFFFF with no text: the dump must not read past the buffer, and prints
  // kCrashDumpLogTail zero bytes instead.
  auto buffer = LogBuffer(0xFFFFFFFFu, "");
  CrashDumpInfo info;
  info.signal = SIGSEGV;
  info.info = &si;
  info.logBuffer = buffer.data();
  info.logCapacity = static_cast<uint32_t>(buffer.size());

  std::string dump = DumpOf(info);
  EXPECT_NE(dump.find("\nsignal: 11 SIGSEGV\n"), std::string::npos);
  EXPECT_NE(dump.find("\nsent by process: 4321\n"), std::string::npos);
  // A SI_USER signal carries no fault address, so no address line appears; the sender's pid is
  // printed instead.
  EXPECT_EQ(dump.find("address:"), std::string::npos);
  EXPECT_NE(dump.find("log tail:\n" + std::string(kCrashDumpLogTail, '\0') + "\nend of dump\n"), std::string::npos);
}

}  // namespace
