// One carvable file format: the leading bytes that mark a start, the test
// that confirms it, and the walk that finds the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/RawFileInfo.h"

class IStorageDev;
class IRawFileAnalyser;
class CRAWSearchController;

// One registered signature. Entries are sorted by their first two bytes read
// as a little-endian 16-bit value; offset is where in the sector the
// signature stands (0 except for tar's "ustar" at 257).
struct SignatureEntry {
  std::vector<uint8_t> bytes;  // at least 2
  IRawFileAnalyser* analyser = nullptr;
  uint32_t offset = 0;

  uint16_t Key() const { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }
};

class IRawFileAnalyser {
public:
  explicit IRawFileAnalyser(int32_t type) : type_(type) {}
  virtual ~IRawFileAnalyser() = default;

  // Appends one entry per signature, each naming this analyser.
  virtual void RegisterSignatures(std::vector<SignatureEntry>& list) = 0;
  // Called when CheckHeader left the size at 0: finds the size by reading on
  // from the record's start sector; nonzero on success.
  virtual int ComputeSize(CRawFileInfo* record, IStorageDev* device) { return 1; }
  // Nonzero when the 512 bytes begin a file of this format; sets the
  // record's file type and, when the header gives it, its size.
  virtual int CheckHeader(const uint8_t* sector, CRawFileInfo* record, CRAWSearchController* engine) = 0;

  int32_t GetType() const { return type_; }

protected:
  void Register(std::vector<SignatureEntry>& list, std::initializer_list<uint8_t> bytes, uint32_t offset = 0) {
    list.push_back(SignatureEntry{std::vector<uint8_t>(bytes), this, offset});
  }
  void Register(std::vector<SignatureEntry>& list, const std::string& text, uint32_t offset = 0) {
    list.push_back(SignatureEntry{std::vector<uint8_t>(text.begin(), text.end()), this, offset});
  }

private:
  int32_t type_;
};
