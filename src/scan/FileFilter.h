// Tests on one found-file record.
#pragma once

#include <cstdint>

class IFileProperties;

class IFileFilter {
public:
  virtual ~IFileFilter() = default;
  virtual bool Match(const IFileProperties* record) const = 0;
};

// True when the record shares an attribute bit with the mask (mask -1: any
// record whose attributes are known).
class CFileAttributeFilter : public IFileFilter {
public:
  explicit CFileAttributeFilter(int32_t mask = -1) : mask_(mask) {}
  bool Match(const IFileProperties* record) const override;
  void SetMask(int32_t mask) { mask_ = mask; }
  int32_t GetMask() const { return mask_; }

private:
  int32_t mask_;
};
