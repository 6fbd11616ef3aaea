/*
 * Per-address locking across the process. One static table holds the set of held node addresses
 * under a single mutex. A waiter sleeps until its address is absent from the set, then inserts it;
 * the release erases it. Two locks on the same address from one thread wait forever.
 */
#include "scan/NodeLock.h"

#include <condition_variable>
#include <mutex>
#include <set>

namespace {

struct LockTable {
  std::mutex mutex;
  std::condition_variable released;
  std::set<const void*> held;
};

LockTable& Table() {
  static LockTable table;
  return table;
}

}  // namespace

NodeLock::NodeLock(const void* node) : node_(node) {
  LockTable& t = Table();
  std::unique_lock<std::mutex> lock(t.mutex);
  t.released.wait(lock, [&] { return t.held.count(node_) == 0; });
  t.held.insert(node_);
}

NodeLock::~NodeLock() {
  LockTable& t = Table();
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    t.held.erase(node_);
  }
  // notify_all is needed because waiters for all nodes share one condition variable, and a single
  // wake could reach a waiter for another node.
  t.released.notify_all();
}
