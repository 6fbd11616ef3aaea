// Ctrl-C: the first one asks the running step to stop at its next check
// (what was written stays); a second one ends the process at once.
#pragma once

void InstallInterruptHandler();
bool Interrupted();
