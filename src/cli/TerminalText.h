// Text read from a disk on its way to a terminal: a name may hold control
// characters (escape sequences that move the cursor, clear the screen or
// retitle the window), which are shown as \xNN instead of acting.
#pragma once

#include <string>

// utf8 with C0 controls, DEL and C1 controls (U+0080 to U+009F) written as
// "\x1b" or "\u009b", and backslashes doubled so that the result reads back
// unambiguously.
std::string TerminalText(const std::string& utf8);
