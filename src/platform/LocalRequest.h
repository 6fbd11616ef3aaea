// A one-line request to another process of the program over a Unix
// socket: a second start asks the running window to come to the front.
#pragma once

#include <string>

// The socket the working process listens on for a second start.
std::string RaiseSocketPath();

// Connects to the socket at path, writes message and closes; false when
// nothing listens there (or the path does not fit a socket address).
bool SendLocalRequest(const std::string& path, const std::string& message);

// Listens at path for requests (a stale socket file there is replaced);
// the listening descriptor (non-blocking), or -1.
int ListenForLocalRequests(const std::string& path);
// Takes one waiting request off the listening descriptor: its first line
// (at most 64 bytes); "" when none is waiting.
std::string TakeLocalRequest(int listenFd);
