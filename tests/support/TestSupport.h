// Helpers shared by the tests: fixture images, temporary folders, hashes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qmtest {

// Builds (once) and returns the path of fixture NAME, made by
// tests/fixtures/gen/NAME.sh. Sets *skipReason and returns "" when the
// machine lacks what the fixture needs; fails the test on other errors.
std::string FixturePath(const std::string& name, std::string* skipReason);

// The folder holding a fixture's companion files (originals, manifests).
inline std::filesystem::path FixtureDir(const std::string& fixturePath) {
  return std::filesystem::path(fixturePath).parent_path();
}

// Runs a shell command; returns its exit status and, when out is given,
// its standard output.
int RunCommand(const std::string& command, std::string* out = nullptr);

std::string Sha256OfFile(const std::string& path);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A fresh folder removed with its contents when the object goes.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

private:
  std::filesystem::path path_;
};

std::string SourceDir();

}  // namespace qmtest

// In a TEST body: binds `var` to the fixture's path or skips the test with
// the reason the fixture could not be built.
#define QM_FIXTURE(var, name)                                  \
  std::string var;                                             \
  do {                                                         \
    std::string qm_skip_reason_;                               \
    var = ::qmtest::FixturePath(name, &qm_skip_reason_);       \
    if (var.empty()) GTEST_SKIP() << qm_skip_reason_;          \
  } while (0)
