// Serialises writers of the same tree node within the process.
#pragma once

class NodeLock {
public:
  explicit NodeLock(const void* node);
  ~NodeLock();
  NodeLock(const NodeLock&) = delete;
  NodeLock& operator=(const NodeLock&) = delete;

private:
  const void* node_;
};
