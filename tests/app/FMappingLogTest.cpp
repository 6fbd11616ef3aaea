/*
 * Exercises CFMappingLog, a shared buffer holding a 32-bit byte count followed by text, together
 * with CSharedLogDrain, which moves that text into a file. An owner made with kCreate and writers
 * made with kOpen share the buffer. Each case first sets its own QM_TEST_IPC_SUFFIX. The cases
 * cover filling the buffer to exact capacity, refusing bad input or a damaged count, taking over a
 * lock held by a process that died, and keeping lines whole and in order from several threads
 * while a drain runs.
 */
#include "app/FMappingLog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ChildRunner.h"
#include "TestSupport.h"
#include "app/ObjectNames.h"
#include "app/SharedLogDrain.h"
#include "platform/SharedMutex.h"

namespace {

class FMappingLogTest : public ::testing::Test {
protected:
  // Runs before any shared object in the case is opened, so every object the case makes sees this
  // case's suffix.
  void SetUp() override { ::setenv("QM_TEST_IPC_SUFFIX", qmtest::UniqueIpcSuffix().c_str(), 1); }

  // Reads the count at the start of the mapped view: the number of text bytes waiting to be
  // drained.
  static uint32_t Count(const CFMappingLog& log) { return *reinterpret_cast<const uint32_t*>(log.View()); }

  qmtest::TempDir dir_;
  std::string LogPath() const { return dir_.str() + "/vtxlog.log"; }
};

TEST_F(FMappingLogTest, LineThatWouldOverflowIsDroppedWholeAndTheNextOneAfterADrainIsWritten) {
  CFMappingLog owner(CFMappingLog::kCreate);
  CFMappingLog writer(CFMappingLog::kOpen);
  ASSERT_NE(writer.View(), nullptr);
  CSharedLogDrain drain(owner, LogPath());

  // 998 + 2 = 1,000 bytes per line.
  const std::string line = std::string(998, 'a') + "\r\n";  // 1,000 bytes
  std::string expected;
  int written = 0;
  while (writer.Write(line.data(), static_cast<int>(line.size()))) {
    expected += line;
    ++written;
  }
  // 131 lines fill 131,000 of the 131,068 text bytes; the 132nd is refused.
  EXPECT_EQ(written, 131);
  EXPECT_EQ(Count(owner), 131000u);
  // Exactly up to the end of the buffer still fits; one byte more does not.
  const std::string last = std::string(66, 'b') + "\r\n";
  EXPECT_TRUE(writer.Write(last.data(), static_cast<int>(last.size())));
  expected += last;
  EXPECT_FALSE(writer.Write("c\r\n", 3));
  EXPECT_EQ(Count(owner), 131068u);

  // Draining sets the count back to zero, so later writes are accepted again.
  drain.Drain();
  EXPECT_FALSE(owner.HasText());
  const std::string next = "after the drain\r\n";
  EXPECT_TRUE(writer.Write(next.data(), static_cast<int>(next.size())));
  expected += next;
  drain.Drain();
  EXPECT_EQ(qmtest::ReadText(LogPath()), expected);
}

TEST_F(FMappingLogTest, DrainCreatesTheFileOnFirstTextReplacingAnOldOneThenAppends) {
  CFMappingLog owner(CFMappingLog::kCreate);
  qmtest::WriteFileBytes(LogPath(), {'o', 'l', 'd', '\n'});
  CSharedLogDrain drain(owner, LogPath());
  drain.Drain();
  EXPECT_EQ(qmtest::ReadText(LogPath()), "old\n") << "no text yet: the old file stays";

  ASSERT_TRUE(owner.Write("one\r\n", 5));
  // The first drain that has text replaces the old file; the next drain appends, so old never
  // shows up in the result.
  drain.Drain();
  ASSERT_TRUE(owner.Write("two\r\n", 5));
  drain.Drain();
  EXPECT_EQ(qmtest::ReadText(LogPath()), "one\r\ntwo\r\n");
}

TEST_F(FMappingLogTest, OpeningTheBufferDiscardsWaitingText) {
  CFMappingLog owner(CFMappingLog::kCreate);
  ASSERT_TRUE(owner.Write("waiting\r\n", 9));
  EXPECT_TRUE(owner.HasText());
  // Opening with kOpen resets the count, so text not yet drained is lost.
  CFMappingLog second(CFMappingLog::kOpen);
  EXPECT_FALSE(owner.HasText());
}

TEST_F(FMappingLogTest, FailuresLeaveTheBufferAlone) {
  CFMappingLog owner(CFMappingLog::kCreate);
  ASSERT_TRUE(owner.Write("kept\r\n", 6));
  // Null data, a zero length and a negative length are each refused, and the count stays at 6.
  EXPECT_FALSE(owner.Write(nullptr, 4));
  EXPECT_FALSE(owner.Write("x", 0));
  EXPECT_FALSE(owner.Write("x", -1));
  EXPECT_FALSE(owner.SaveAsFile(-1));
  EXPECT_EQ(Count(owner), 6u);

  // A damaged count is not trusted: nothing is written or read past the
  // buffer, and draining resets it.
  *const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(owner.View())) = 0xFFFFFFF0u;
  // 0xFFFFFFF0 plus one byte would run past the buffer, so the write is refused.
  EXPECT_FALSE(owner.Write("x", 1));
  int fd = ::open(LogPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_FALSE(owner.SaveAsFile(fd));
  ::close(fd);
  // The failed SaveAsFile reset the damaged count to zero, so a one-byte write is accepted again.
  EXPECT_FALSE(owner.HasText());
  EXPECT_TRUE(owner.Write("x", 1));
}

TEST_F(FMappingLogTest, WithoutAnOwnerTheSinkHasNoBufferAndWritesNothing) {
  // No kCreate owner exists under this case's suffix, so opening finds no buffer to map.
  CFMappingLog orphan(CFMappingLog::kOpen);
  EXPECT_EQ(orphan.View(), nullptr);
  EXPECT_FALSE(orphan.Write("x\r\n", 3));
  EXPECT_FALSE(orphan.HasText());
  EXPECT_FALSE(orphan.SaveAsFile(STDOUT_FILENO));
}

TEST_F(FMappingLogTest, LockLeftByADeadProcessIsTakenOver) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer does not see a timed lock that takes over an abandoned mutex";
#endif
  CFMappingLog owner(CFMappingLog::kCreate);
  // The child opens the log mutex by the same shared name, locks it and exits while still holding
  // it; exit code 3 means the open or the lock failed. The owner's writes after this must get past
  // the lock.
  int rc = qmtest::RunInChild([] {
    CSharedMutex mutex;
    if (!mutex.Open(SharedObjectName(kLogMutexName)) || !mutex.Lock(1000)) ::_exit(3);
    ::_exit(0);  // dies holding the lock, its mapping still in place
  });
  ASSERT_EQ(rc, 0);
  EXPECT_TRUE(owner.Write("after\r\n", 7));
  EXPECT_TRUE(owner.Write("again\r\n", 7));
  // 7 + 7 = 14 bytes, so both writes made after the takeover landed.
  EXPECT_EQ(Count(owner), 14u);
}

TEST_F(FMappingLogTest, ThreadsAppendWholeLinesInTheirOrderWhileTheBufferIsDrained) {
  CFMappingLog owner(CFMappingLog::kCreate);
  CFMappingLog writer(CFMappingLog::kOpen);
  constexpr int kThreads = 4;
  // Four threads each write 3,000 lines of about 220 bytes, far more than the buffer holds, so
  // writers have to wait for drains.
  constexpr int kLines = 3000;
  // Long lines widen the window in which unguarded appends would collide.
  auto lineOf = [](int t, int i) {
    return "thread " + std::to_string(t) + " line " + std::to_string(i) + " " + std::string(200, 'a' + t) + "\r\n";
  };
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) {
        std::string line = lineOf(t, i);
        // More text than the buffer holds: wait for the drain rather than
        // drop, so that every line is accounted for.
        while (!writer.Write(line.data(), static_cast<int>(line.size()))) std::this_thread::yield();
      }
      // Counted only after a thread's last line is in the buffer; once all four are counted, the
      // join and one last drain collect everything.
      ++finished;
    });
  }
  {
    CSharedLogDrain drain(owner, LogPath());
    while (finished < kThreads) drain.Drain();
    for (auto& th : threads) th.join();
    drain.Drain();
  }
  std::string text = qmtest::ReadText(LogPath());
  // next[t] is the index of the line expected next from thread t. Threads may interleave, but each
  // thread's lines must appear whole and in order.
  std::vector<int> next(kThreads, 0);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    int t = -1;
    ASSERT_EQ(std::sscanf(text.c_str() + pos, "thread %d ", &t), 1);
    ASSERT_TRUE(t >= 0 && t < kThreads);
    // end + 2 takes in the \r\n, so the comparison covers the whole line.
    ASSERT_EQ(text.substr(pos, end + 2 - pos), lineOf(t, next[t]++));
    pos = end + 2;
  }
  // Each thread's count must reach 3,000, so no line was lost.
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines);
}

}  // namespace
