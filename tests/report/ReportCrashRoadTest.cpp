// The road from a crash to the error report, with the real executable: a
// launcher starts a working process that logs a line and waits; killed with
// SIGSEGV, it leaves a dump, the watchdog saves the log and starts the report
// process, whose window lists the log and the dump. The state folder is the
// test's own, so the log and the dump land there.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

extern char** environ;

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

bool WaitUntil(const std::function<bool()>& done, int ms = 30000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The exit code, 128 + the signal, or -1 after killing a process that did not
// end in time.
int WaitExit(pid_t pid) {
  int status = 0;
  pid_t got = 0;
  if (!WaitUntil([&] { return (got = ::waitpid(pid, &status, WNOHANG)) != 0; })) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  if (got != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ReportCrashRoad : public ::testing::Test {
protected:
  void SetUp() override {
    // The launcher ends after starting the report process, which then comes
    // to this test to be waited for.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    exe_ = dir_.str() + "/quillmark";
    std::filesystem::copy_file(QM_GUI_EXE, exe_);
  }

  // Ends whatever is still running of this test's processes.
  void TearDown() override {
    for (const std::string& line : Trace()) {
      std::istringstream in(line);
      std::string role;
      pid_t pid = 0;
      if (!(in >> role >> pid) || pid <= 0) continue;
      if (role != "launcher" && role != "worker" && role != "report") continue;
      if (::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  }

  pid_t StartLauncher() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (!StartsWith(entry, "QM_TEST_") && !StartsWith(entry, "XDG_RUNTIME_DIR=") &&
          !StartsWith(entry, "XDG_STATE_HOME=") && !StartsWith(entry, "QT_QPA_PLATFORM="))
        env.push_back(entry);
    }
    env.push_back("XDG_RUNTIME_DIR=" + dir_.str());
    env.push_back("XDG_STATE_HOME=" + dir_.str() + "/state");
    env.push_back("QM_TEST_IPC_SUFFIX=report" + std::to_string(::getpid()));
    env.push_back("QM_TEST_TRACE=" + dir_.str() + "/trace");
    env.push_back("QM_TEST_WAIT_MS=100");
    env.push_back("QM_TEST_GUI=quit");
    env.push_back("QM_TEST_WORKER=idle");
    env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {exe_.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.str().c_str());
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0);
    return rc == 0 ? pid : -1;
  }

  std::vector<std::string> Trace() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadText(dir_.str() + "/trace"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The pid the first process of `role` reported.
  pid_t WaitForRole(const std::string& role) const {
    pid_t pid = -1;
    WaitUntil([&] {
      for (const std::string& line : Trace())
        if (StartsWith(line, role + " ")) pid = static_cast<pid_t>(std::stol(line.substr(role.size() + 1)));
      return pid > 0;
    });
    return pid;
  }

  qmtest::TempDir dir_;
  std::string exe_;
};

TEST_F(ReportCrashRoad, AWorkingProcessKilledWithSigsegvLeadsToTheReportListingTheLogAndTheDump) {
  const pid_t launcher = StartLauncher();
  const pid_t worker = WaitForRole("worker");
  ASSERT_GT(worker, 0) << "no working process";
  const std::string log = dir_.str() + "/state/quillmark/vtxlog.log";
  ASSERT_TRUE(WaitUntil([&] { return !ReadText(log).empty(); })) << "the watchdog saved no log";

  ASSERT_EQ(::kill(worker, SIGSEGV), 0);
  EXPECT_EQ(WaitExit(launcher), 0);
  const pid_t report = WaitForRole("report");
  ASSERT_GT(report, 0) << "no report process";
  EXPECT_EQ(WaitExit(report), 0);

  const std::string dump = dir_.str() + "/state/quillmark/vtxdump0.dmp";
  struct stat st {};
  ASSERT_EQ(::stat(dump.c_str(), &st), 0) << "no dump";
  EXPECT_GT(st.st_size, 0);
  EXPECT_NE(ReadText(log).find("Test working process waiting.\r\n"), std::string::npos);

  std::vector<std::string> shown;
  for (const std::string& line : Trace())
    if (StartsWith(line, "report file ") || StartsWith(line, "window ErrorReport ")) shown.push_back(line);
  const std::string dumpSize = std::to_string((st.st_size + 512) / 1024 > 0 ? (st.st_size + 512) / 1024 : 1);
  ASSERT_EQ(shown.size(), 3u) << ::testing::PrintToString(Trace());
  EXPECT_EQ(shown[0], "report file " + log + " 1 KB ");
  EXPECT_EQ(shown[1], "report file " + dump + " " + dumpSize + " KB ");
  EXPECT_TRUE(StartsWith(shown[2], "window ErrorReport ")) << shown[2];
  EXPECT_TRUE(shown[2].size() > 30 && shown[2].substr(shown[2].size() - 30) == "Quillmark Memory Card Recovery")
      << shown[2];
  EXPECT_FALSE(std::filesystem::exists(dir_.str() + "/state/quillmark/quillmark.zip")) << "nothing is packed unless the user sends";
}

}  // namespace
