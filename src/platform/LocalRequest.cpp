/*
 * Carries one-line requests between processes over a Unix stream socket. A sender connects, writes
 * and closes; the listener, once set up by ListenForLocalRequests, takes each request with
 * TakeLocalRequest when it polls the non-blocking descriptor.
 */
#include "platform/LocalRequest.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Folders.h"

std::string RaiseSocketPath() { return RuntimeFolder() + "/quillmark-raise.sock"; }

namespace {

constexpr size_t kMaxRequest = 64;
// How long a request may take to arrive once its sender has connected.
constexpr int kRequestWaitMs = 200;

bool AddressOf(const std::string& path, sockaddr_un* address) {
  // The path and its terminating NUL must fit in sun_path.
  if (path.empty() || path.size() >= sizeof address->sun_path) return false;
  address->sun_family = AF_UNIX;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

bool SendLocalRequest(const std::string& path, const std::string& message) {
  sockaddr_un address{};
  if (!AddressOf(path, &address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  size_t done = 0;
  while (sent && done < message.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
    const ssize_t n = ::send(fd, message.data() + done, message.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) sent = false;
    else done += static_cast<size_t>(n);
  }
  ::close(fd);
  return sent;
}

int ListenForLocalRequests(const std::string& path) {
  sockaddr_un address{};
  if (!AddressOf(path, &address)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // The single-instance lock says no other working process runs: a socket
  // file left here is a dead one's.
  ::unlink(path.c_str());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string TakeLocalRequest(int listenFd) {
  // The listener is non-blocking, so this fails at once when no sender waits; the accepted socket
  // itself blocks.
  const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return {};
  // Each recv waits at most 200 ms, so a sender that connects but stays silent cannot stall the
  // listener for long.
  timeval wait{0, kRequestWaitMs * 1000};
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string request;
  char buffer[kMaxRequest];
  while (request.size() < kMaxRequest && request.find('\n') == std::string::npos) {
    // Asking only for what is left keeps the total within 64 bytes.
    const ssize_t n = ::recv(client, buffer, kMaxRequest - request.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  ::close(client);
  // Without a newline, find gives npos and the whole text read is returned.
  return request.substr(0, request.find('\n'));
}
