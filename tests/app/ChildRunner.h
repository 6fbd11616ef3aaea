// Runs a piece of a test in a forked child process, for what is set once per
// process (the log sink) or must be a process of its own.
#pragma once

#include <functional>
#include <string>

namespace qmtest {

// Runs `body` in a child that then ends with exit code 0; returns the
// child's exit code, or 128 + signal.
int RunInChild(const std::function<void()>& body);

// A name suffix for shared objects unique to this test process and call.
std::string UniqueIpcSuffix();

std::string ReadText(const std::string& path);

}  // namespace qmtest
