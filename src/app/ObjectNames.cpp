/*
 * Builds the names of the objects the processes share, plus lock-file paths inside the runtime
 * folder.
 */
#include "app/ObjectNames.h"

#include <cctype>
#include <cstdlib>

#include "platform/Folders.h"

std::string SharedObjectName(const char* base) {
  std::string name = std::string("/") + base;
  if (const char* suffix = std::getenv("QM_TEST_IPC_SUFFIX")) {
    // The name stops growing at 200 characters, and any other characters in the suffix are
    // skipped.
    for (const char* p = suffix; *p && name.size() < 200; ++p) {
      auto c = static_cast<unsigned char>(*p);
      if (std::isalnum(c) || c == '-' || c == '_') name.push_back(static_cast<char>(c));
    }
  }
  return name;
}

std::string LockFilePath(const char* base) { return RuntimeFolder() + "/" + base + ".lock"; }
