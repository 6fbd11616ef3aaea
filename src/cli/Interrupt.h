// Ctrl-C, SIGTERM and SIGHUP: the first one asks the running step to stop
// at its next check (what was written stays); a step that has not come back
// within a second is not waited for, and the process ends with status 130.
// A second signal ends the process at once.
#pragma once

void InstallInterruptHandler();
bool Interrupted();
