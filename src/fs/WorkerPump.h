// Long work (tree builds, carving folders, recovery) runs on a worker thread
// while the calling thread keeps its front end alive: the GUI processes its
// events in the pump function, the command line just waits.
#pragma once

#include <functional>

using PumpFunction = std::function<void()>;

// Sets the process-wide pump called while waiting for a worker (empty: wait).
void SetPumpFunction(PumpFunction pump);
const PumpFunction& GetPumpFunction();

// Runs work on a new thread and returns when it has finished, calling the
// pump function on this thread meanwhile (at least every 20 ms). False when
// the thread could not be started (work did not run). An exception work
// throws is thrown again on this thread once the worker has ended.
bool RunOnWorkerAndPump(const std::function<void()>& work);
