/*
 * Tests StateFolder, StatePath and RuntimeFolder against the XDG environment variables. ScopedEnv
 * sets or clears a variable for one scope and restores its earlier value afterwards. State files
 * go under quillmark in XDG_STATE_HOME when that path is absolute, otherwise under
 * HOME/.local/state, and the folder exists after the call. The runtime folder falls back when
 * XDG_RUNTIME_DIR is unset, empty or missing.
 */
#include "platform/Folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "TestSupport.h"

namespace {

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // Saves the earlier value, if there is one, so the destructor can restore it or unset the
    // variable.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

private:
  // Points at the caller's string, which must outlive this object; the string literals used here
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

bool IsFolder(const std::string& path) {
  struct stat st {};
  // False when stat fails and also when the path exists but is not a directory.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The log and the dumps go under the user's state folder, never beside the
// executable (not writable once installed).
TEST(FoldersTest, FilesGoUnderTheStateFolder) {
  qmtest::TempDir home;
  struct Case {
    std::optional<std::string> stateHome;
    std::string expected;
  };
  const Case cases[] = {
      {home.str() + "/state", home.str() + "/state/quillmark"},
      {std::nullopt, home.str() + "/.local/state/quillmark"},
      {std::string("relative/state"), home.str() + "/.local/state/quillmark"},  // ignored, as XDG says
  };
  // HOME points at a temporary folder, so the fallback path is known and the folders created stay
  // inside it.
  ScopedEnv homeEnv("HOME", home.str());
  for (const Case& c : cases) {
    ScopedEnv state("XDG_STATE_HOME", c.stateHome);
    EXPECT_EQ(StateFolder(), c.expected);
    EXPECT_EQ(StatePath("vtxlog.log"), c.expected + "/vtxlog.log");
    EXPECT_TRUE(IsFolder(c.expected)) << "the folder is made when missing";
  }
}

TEST(FoldersTest, LockFilesGoToTheRuntimeFolderWhenThereIsOne) {
  qmtest::TempDir runtime;
  {
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.str());
    EXPECT_EQ(RuntimeFolder(), runtime.str());
  }
  // Builds the expected fallback: /run/lock if it is a writable directory, otherwise /tmp.
  const std::string fallback = IsFolder("/run/lock") && ::access("/run/lock", W_OK) == 0 ? "/run/lock" : "/tmp";
  // Unset, empty, and a path that does not exist each give the fallback.
  for (std::optional<std::string> value : {std::optional<std::string>(), std::optional<std::string>(""),
                                           std::optional<std::string>(runtime.str() + "/missing")}) {
    ScopedEnv env("XDG_RUNTIME_DIR", value);
    EXPECT_EQ(RuntimeFolder(), fallback);
  }
}

}  // namespace
