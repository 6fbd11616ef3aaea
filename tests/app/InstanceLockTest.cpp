/*
 * Checks CInstanceLock on a lock file path. Only one holder can have the lock at a time, and a
 * lock that has been freed can be taken by another object. A symbolic link placed at the path
 * makes Acquire fail without creating the link's target.
 */
#include "platform/InstanceLock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "TestSupport.h"

namespace {

TEST(InstanceLockTest, OneHolderAtATimeUntilItGoes) {
  qmtest::TempDir dir;
  const std::string path = dir.str() + "/{F9B19C5D-5327-4ee7-8D3D-701DFDCA595B}.lock";
  auto first = std::make_unique<CInstanceLock>();
  ASSERT_EQ(first->Acquire(path), CInstanceLock::kAcquired);
  CInstanceLock second;
  EXPECT_EQ(second.Acquire(path), CInstanceLock::kTaken);
  // Destroying the first holder frees the lock, so a retry by the same second object succeeds.
  first.reset();
  EXPECT_EQ(second.Acquire(path), CInstanceLock::kAcquired);
}

TEST(InstanceLockTest, ALinkPlantedUnderTheNameIsNotFollowed) {
  qmtest::TempDir dir;
  const std::string target = dir.str() + "/target";
  const std::string path = dir.str() + "/planted.lock";
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  CInstanceLock lock;
  EXPECT_EQ(lock.Acquire(path), CInstanceLock::kFailed);
  // The target file must still not exist, so Acquire did not create it through the link.
  EXPECT_NE(::access(target.c_str(), F_OK), 0);
}

}  // namespace
