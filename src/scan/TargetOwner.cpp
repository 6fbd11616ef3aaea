/*
 * Finds the user behind a root process from PKEXEC_UID, or from SUDO_UID and SUDO_GID, falling
 * back to the password database for the group, and hands created files to that user with fchown.
 */
#include "scan/TargetOwner.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace qm {

namespace {

// A decimal id; false for anything else (empty, signs, spaces, overflow).
bool ParseId(const char* text, unsigned long* value) {
  // The leading digit check matters: strtoul would skip spaces and accept a sign.
  if (!text || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (errno != 0 || *end != '\0' || v > 0xFFFFFFFEul) return false;
  *value = v;
  return true;
}

// The primary group of uid, looked up once per uid.
bool PrimaryGroup(uid_t uid, gid_t* gid) {
  // One uid and its group are cached under the lock; a failed lookup is not cached and is tried
  // again.
  static std::mutex lock;
  static bool cached = false;
  static uid_t cachedUid = 0;
  static gid_t cachedGid = 0;
  std::lock_guard<std::mutex> hold(lock);
  if (cached && cachedUid == uid) {
    *gid = cachedGid;
    return true;
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
  cached = true;
  cachedUid = uid;
  cachedGid = found->pw_gid;
  *gid = cachedGid;
  return true;
}

}  // namespace

InvokingUser InvokingUserNow() {
  InvokingUser user;
  // Only root can give files away, so any other user gets an unknown user.
  if (geteuid() != 0) return user;
  unsigned long uid = 0, gid = 0;
  // PKEXEC_UID is preferred when both are set.
  if (ParseId(std::getenv("PKEXEC_UID"), &uid)) {
    gid_t group = 0;
    if (!PrimaryGroup(static_cast<uid_t>(uid), &group)) return user;
    user = {true, static_cast<uid_t>(uid), group};
  } else if (ParseId(std::getenv("SUDO_UID"), &uid)) {
    gid_t group = 0;
    if (ParseId(std::getenv("SUDO_GID"), &gid)) {
      group = static_cast<gid_t>(gid);
    } else if (!PrimaryGroup(static_cast<uid_t>(uid), &group)) {
      return user;
    }
    user = {true, static_cast<uid_t>(uid), group};
  }
  // Root asking through sudo keeps root's files.
  if (user.known && user.uid == 0) user.known = false;
  return user;
}

void GiveToInvokingUser(int fd) {
  // A failed open's -1 can be passed straight through.
  if (fd < 0) return;
  const InvokingUser user = InvokingUserNow();
  if (user.known) (void)fchown(fd, user.uid, user.gid);
}

}  // namespace qm
