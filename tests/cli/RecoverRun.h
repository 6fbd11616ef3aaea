// Runs quillmark-recover (the binary the test program was built against)
// with args, a shell fragment, and collects its exit code and both streams.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "TestSupport.h"

namespace clitest {

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

inline Outcome Recover(const std::string& args) {
  qmtest::TempDir io;
  const std::string errFile = (io.path() / "err").string();
  Outcome r;
  r.code = qmtest::RunCommand(std::string(QM_RECOVER_BIN) + " " + args + " 2>" + errFile, &r.out);
  std::ifstream in(errFile);
  r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

}  // namespace clitest
