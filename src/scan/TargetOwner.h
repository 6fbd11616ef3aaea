// Who the files saved for the user belong to. Started through pkexec or
// sudo, the program runs as root, yet what it writes into the user's
// folders is the user's: each folder and file it creates there is handed
// to the user who asked (PKEXEC_UID, or SUDO_UID and SUDO_GID).
#pragma once

#include <sys/types.h>

namespace qm {

struct InvokingUser {
  bool known = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

// The user who started the program through pkexec or sudo, read from the
// environment now; not known when the program does not run as root or no
// such user is named (or the numbers do not parse). pkexec names no group:
// the user's own group from the password database stands in.
InvokingUser InvokingUserNow();

// Gives the created file or folder open as fd to the invoking user, when
// there is one. A failure leaves it as it is: the file is still saved.
void GiveToInvokingUser(int fd);

}  // namespace qm
