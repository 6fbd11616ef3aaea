// Names of the objects the launcher, the working process and the report
// process share.
#pragma once

#include <string>

inline constexpr char kLauncherLockName[] = "{F9B19C5D-5327-4ee7-8D3D-701DFDCA595B}";
inline constexpr char kWorkerLockName[] = "{C77A4C8D-9E8F-4a90-986B-84EF020BABB9}";
inline constexpr char kCrashSignalName[] = "{fb5cecde-724d-40f9-acac-4a31c1afd39e}";
inline constexpr char kRestartSignalName[] = "{AAD5E1ED-2DC0-44e5-8333-9C63A9D285E9}";
inline constexpr char kLogBufferName[] = "Vtx{6A953C86-C2A8-477e-A877-EE93FFD91009}";
inline constexpr char kLogMutexName[] = "Vtx_MUTEX{8B3A567E-D9F7-4737-AF8A-785FD36EC8AB}";

// The shm_open / sem_open name of a shared object. $QM_TEST_IPC_SUFFIX, when
// set, is appended (letters, digits, '-' and '_' only) so that tests running
// side by side get objects of their own.
std::string SharedObjectName(const char* base);

// The lock file of a single-instance lock, in the runtime folder.
std::string LockFilePath(const char* base);
