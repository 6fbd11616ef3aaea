// The launcher, working and report processes, run for real: each case runs
// a copy of the executable in a folder of its own, so that the files kept
// beside the executable land there, with its own runtime folder and shared
// object names. The test hooks make the working process skip its window,
// wait, fault or log, and record what each process did in a trace file.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "app/ObjectNames.h"
#include "platform/NamedSemaphore.h"

extern char** environ;

namespace {

struct Executable {
  std::string name;
  std::string path;
};

std::vector<Executable> Executables() {
  std::vector<Executable> list{{"headless", QM_HEADLESS_EXE}};
#ifdef QM_GUI_EXE
  list.push_back({"qt", QM_GUI_EXE});
#endif
  return list;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

class Sandbox {
public:
  explicit Sandbox(const std::string& exe) {
    static std::atomic<int> counter{0};
    suffix_ = "p" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    exe_ = dir_.str() + "/quillmark";
    std::filesystem::copy_file(exe, exe_);
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      if (StartsWith(entry, "QM_TEST_") || StartsWith(entry, "XDG_RUNTIME_DIR=") ||
          StartsWith(entry, "XDG_STATE_HOME=") || StartsWith(entry, "QT_QPA_PLATFORM="))
        continue;
      env_.push_back(entry);
    }
    env_.push_back("XDG_RUNTIME_DIR=" + dir_.str());
    // The log and the dumps land in the sandbox's state folder.
    env_.push_back("XDG_STATE_HOME=" + Path("state"));
    env_.push_back("QM_TEST_IPC_SUFFIX=" + suffix_);
    env_.push_back("QM_TEST_TRACE=" + Path("trace"));
    env_.push_back("QM_TEST_WAIT_MS=100");
    env_.push_back("QM_TEST_GUI=quit");
    env_.push_back("QT_QPA_PLATFORM=offscreen");
  }

  // Ends whatever the case left running. Only this test's own children are
  // touched (orphans of its launchers become its children); pids that are
  // not, or no longer, are left alone. Launchers go first, so that their
  // working processes come to this test.
  ~Sandbox() {
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::string& line : TraceLines()) {
        pid_t pid = 0;
        char role[32];
        if (std::sscanf(line.c_str(), "%31s %d", role, &pid) != 2 || pid <= 0) continue;
        if (::waitpid(pid, nullptr, WNOHANG) == 0) {
          ::kill(pid, SIGKILL);
          ::waitpid(pid, nullptr, 0);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(pass == 0 ? 50 : 0));
    }
  }

  std::string Path(const std::string& name) const { return dir_.str() + "/" + name; }
  std::string Folder() const { return dir_.str(); }
  const std::string& Suffix() const { return suffix_; }

  // Starts the executable in the sandbox folder; `runAs` goes in front of it
  // (a program that runs it as another user).
  pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
              const std::vector<std::string>& runAs = {}) {
    std::vector<std::string> argv = runAs;
    argv.push_back(exe_);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = env_;
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argp;
    for (std::string& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.str().c_str());
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0) << "cannot start " << argp[0];
    return rc == 0 ? pid : -1;
  }

  // The exit code, 128 + the signal, or -1 after killing a process that did
  // not end in time.
  int Wait(pid_t pid, int timeoutMs = 30000) {
    if (pid <= 0) return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      int status = 0;
      pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      if (r < 0) return -1;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "process " << pid << " did not end";
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  std::vector<std::string> TraceLines() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadText(dir_.str() + "/trace"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  bool Has(const std::string& line) const {
    for (const std::string& l : TraceLines())
      if (l == line) return true;
    return false;
  }

  int Count(const std::string& role) const {
    int n = 0;
    for (const std::string& l : TraceLines()) n += StartsWith(l, role + " ");
    return n;
  }

  // The pid of the first process that reported `role`.
  std::optional<pid_t> WaitForRole(const std::string& role, int timeoutMs = 30000) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const std::string& l : TraceLines())
        if (StartsWith(l, role + " ")) return static_cast<pid_t>(std::stol(l.substr(role.size() + 1)));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

private:
  qmtest::TempDir dir_;
  std::string exe_;
  std::string suffix_;
  std::vector<std::string> env_;
};

// A launcher ends once it has started the report process; the report process
// then becomes this test's child, so that it can be waited for.
void BecomeSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

// A report process is started before the launcher ends; give one that
// should not exist a moment to show up.
void SettleForReport() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

class ProcessModelTest : public ::testing::TestWithParam<Executable> {
protected:
  void SetUp() override { BecomeSubreaper(); }
};

TEST_P(ProcessModelTest, AnyOtherFirstArgumentIsLoggedAsInvalidAndEnds) {
  Sandbox box(GetParam().path);
  for (const char* arg : {"-RUN", "-Run", "-REPORT", "run", "--version"}) {
    SCOPED_TRACE(arg);
    EXPECT_EQ(box.Wait(box.Start({arg}, {"QM_TEST_WORKER=idle"})), 2);
    // No sink is installed: the line goes to DefaultLog.log in the current
    // folder.
    EXPECT_EQ(ReadText(box.Path("DefaultLog.log")), "Invlidate command line param.\r\n");
    EXPECT_TRUE(box.TraceLines().empty()) << "no launcher, working or report process ran";
  }
}

TEST_P(ProcessModelTest, ASecondLauncherIsRefused) {
  Sandbox box(GetParam().path);
  pid_t first = box.Start({}, {"QM_TEST_WORKER=idle"});
  std::optional<pid_t> worker = box.WaitForRole("worker");
  ASSERT_TRUE(worker);

  EXPECT_EQ(box.Wait(box.Start({}, {"QM_TEST_WORKER=idle"})), 1);
  EXPECT_TRUE(box.Has("message This program is already running!"));
  EXPECT_EQ(box.Count("launcher"), 2);
  EXPECT_EQ(box.Count("worker"), 1) << "the second launcher started no watchdog";

  // A working process asked to end ends the watchdog, without a report.
  ::kill(*worker, SIGTERM);
  EXPECT_EQ(box.Wait(first), 0);
  SettleForReport();
  EXPECT_EQ(box.Count("report"), 0);
}

// SIGTERM to the launcher (as a session's end sends it) ends its working
// process too, and the launcher ends without a report.
TEST_P(ProcessModelTest, ALauncherAskedToEndEndsItsWorkingProcess) {
  Sandbox box(GetParam().path);
  pid_t launcher = box.Start({}, {"QM_TEST_WORKER=idle"});
  std::optional<pid_t> worker = box.WaitForRole("worker");
  ASSERT_TRUE(worker);
  ::kill(launcher, SIGTERM);
  EXPECT_EQ(box.Wait(launcher), 0);
  EXPECT_EQ(::kill(*worker, 0), -1) << "the working process still runs";
  SettleForReport();
  EXPECT_EQ(box.Count("report"), 0);
}

TEST_P(ProcessModelTest, ALauncherWithoutRootRightsIsRefused) {
  std::vector<std::string> runAs;
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is needed to drop root rights";
    runAs = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  Sandbox box(GetParam().path);
  ::chmod(box.Folder().c_str(), 0777);
  {
    std::ofstream trace(box.Path("trace"));
  }
  ::chmod(box.Path("trace").c_str(), 0666);

  EXPECT_EQ(box.Wait(box.Start({}, {"QM_TEST_WORKER=idle"}, runAs)), 1);
  EXPECT_TRUE(box.Has("message You must have administrator rights to run this program."));
  EXPECT_EQ(box.Count("worker"), 0);
}

TEST_P(ProcessModelTest, LogLinesInBatchesFromTwoProcessesReachTheLogFileWholeAndInOrder) {
  Sandbox box(GetParam().path);
  EXPECT_EQ(box.Wait(box.Start({}, {"QM_TEST_WORKER=log"})), 0);
  SettleForReport();
  EXPECT_EQ(box.Count("report"), 0);

  const std::string text = ReadText(box.Path("state/quillmark/vtxlog.log"));
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
  // Per writer and kind of line, the number of the next line expected.
  struct Stream {
    std::string who;
    bool wide;
    int next = 0;
  };
  std::vector<Stream> streams{{"first", false}, {"first", true}, {"second", false}, {"second", true}};
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(pos, end - pos);
    pos = end + 2;
    bool matched = false;
    for (Stream& s : streams) {
      if (!StartsWith(line, s.who + " ")) continue;
      if ((line.find(" wide ") != std::string::npos) != s.wide) continue;
      const int batch = s.next / 100;
      const int number = s.next % 100;
      const std::string head = s.who + " process batch " + std::to_string(batch) + " line " + std::to_string(number);
      const std::string expected =
          s.wide ? head + " wide \xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"
                 : head + " ..........................................";
      ASSERT_EQ(line, expected) << "a line out of order, cut or mixed with another";
      ++s.next;
      matched = true;
    }
    ASSERT_TRUE(matched) << "unexpected line: " << line;
  }
  for (const Stream& s : streams) EXPECT_EQ(s.next, 400) << s.who << (s.wide ? " wide" : " narrow");
}

struct Death {
  const char* name;
  const char* mode;  // the working process's test behaviour
  int signal;        // sent to it; 0 when it faults by itself
  bool report;
  std::vector<std::string> dumpLines;  // empty: no dump expected
};

class WorkerDeathTest : public ::testing::TestWithParam<std::tuple<Executable, Death>> {
protected:
  void SetUp() override { BecomeSubreaper(); }
};

TEST_P(WorkerDeathTest, CrashesStartTheReportAndLeaveADump) {
  const Executable& exe = std::get<0>(GetParam());
  const Death& death = std::get<1>(GetParam());
  Sandbox box(exe.path);
  pid_t launcher = box.Start({}, {std::string("QM_TEST_WORKER=") + death.mode});
  std::optional<pid_t> worker = box.WaitForRole("worker");
  ASSERT_TRUE(worker);
  if (death.signal) ::kill(*worker, death.signal);
  EXPECT_EQ(box.Wait(launcher), 0);

  if (death.report) {
    std::optional<pid_t> report = box.WaitForRole("report");
    ASSERT_TRUE(report) << "no report process";
    EXPECT_EQ(box.Wait(*report), 0);
  } else {
    SettleForReport();
    EXPECT_EQ(box.Count("report"), 0);
  }

  const std::string dump = ReadText(box.Path("state/quillmark/vtxdump0.dmp"));
  if (death.dumpLines.empty()) {
    EXPECT_TRUE(dump.empty()) << dump;
    return;
  }
  EXPECT_TRUE(StartsWith(dump, "Quillmark Memory Card Recovery | 1.1\n")) << dump;
  EXPECT_NE(dump.find("\nprocess: " + std::to_string(*worker) + "\n"), std::string::npos) << dump;
  for (const std::string& line : death.dumpLines) EXPECT_NE(dump.find("\n" + line + "\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\nbacktrace:\n"), std::string::npos);
  EXPECT_NE(dump.find("\nend of dump\n"), std::string::npos);
}

const Death kDeaths[] = {
    {"KilledWithSigsegv", "idle", SIGSEGV, true,
     {"signal: 11 SIGSEGV", "sent by process: " + std::to_string(::getpid())}},
    {"KilledWithSigabrt", "idle", SIGABRT, true, {"signal: 6 SIGABRT"}},
    {"FaultsByItself", "crash", 0, true, {"signal: 11 SIGSEGV", "address: 0x0000000000000010"}},
    // No handler runs for SIGKILL: no dump, but still a crash.
    {"KilledWithSigkill", "idle", SIGKILL, true, {}},
    {"AskedToEnd", "idle", SIGTERM, false, {}},
};

INSTANTIATE_TEST_SUITE_P(Runs, WorkerDeathTest, ::testing::Combine(::testing::ValuesIn(Executables()), ::testing::ValuesIn(kDeaths)),
                         [](const auto& info) {
                           return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

TEST_P(ProcessModelTest, ARestartRequestStartsAFreshWorkingProcess) {
  Sandbox box(GetParam().path);
  pid_t launcher = box.Start({}, {"QM_TEST_WORKER=idle"});
  std::optional<pid_t> first = box.WaitForRole("worker");
  ASSERT_TRUE(first);

  ::setenv("QM_TEST_IPC_SUFFIX", box.Suffix().c_str(), 1);
  CNamedSemaphore restart;
  ASSERT_TRUE(restart.Open(SharedObjectName(kRestartSignalName)));
  ASSERT_TRUE(restart.Post());
  // The first working process still holds the working-process lock, so the
  // fresh one is refused and ends, and with it the watchdog.
  EXPECT_EQ(box.Wait(launcher), 0);
  EXPECT_TRUE(box.Has("message This program is already running!"));
  EXPECT_EQ(box.Count("worker"), 1);
  SettleForReport();
  EXPECT_EQ(box.Count("report"), 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, ProcessModelTest, ::testing::ValuesIn(Executables()),
                         [](const auto& info) { return info.param.name; });

#ifdef QM_GUI_EXE
TEST(QtProcessModelTest, TheWorkingProcessShowsTheMainWindowAndItsEndEndsTheWatchdog) {
  BecomeSubreaper();
  Sandbox box(QM_GUI_EXE);
  EXPECT_EQ(box.Wait(box.Start({})), 0);
  EXPECT_TRUE(box.Has("window VtxWnd 970x680 Quillmark Memory Card Recovery | 1.1"));
  SettleForReport();
  EXPECT_EQ(box.Count("report"), 0);
}
#endif

}  // namespace
