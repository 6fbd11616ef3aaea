// The tree of found files. A node owns its record and its children.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fs/FileProperties.h"
#include "fs/FileSystemTypes.h"

struct TreeStatistics {
  uint32_t files = 0;
  uint32_t checkedFiles = 0;
  uint64_t bytes = 0;
  uint64_t checkedBytes = 0;
  uint32_t compressedFiles = 0;
  uint32_t checkedCompressedFiles = 0;
  uint32_t encryptedFiles = 0;
  uint32_t checkedEncryptedFiles = 0;
};

class CFileNode {
public:
  CFileNode() = default;
  explicit CFileNode(std::unique_ptr<IFileProperties> record) : record_(std::move(record)) {}
  // Deletes the record and every node below.
  virtual ~CFileNode();
  CFileNode(const CFileNode&) = delete;
  CFileNode& operator=(const CFileNode&) = delete;

  virtual int IsFileSystemRoot() const { return 0; }
  // Base sector and sectors per allocation unit of the nearest file-system
  // root above (or this node); 0 and 0 with result 0 when there is none.
  virtual int GetLocation(uint64_t* baseSector, int* sectorsPerUnit) const;
  virtual int GetFileSystemType() const;

  IFileProperties* GetRecord() const { return record_.get(); }
  void SetRecord(std::unique_ptr<IFileProperties> record) { record_ = std::move(record); }

  CFileNode* GetParent() const { return parent_; }
  CFileNode* GetFirstChild() const { return firstChild_; }
  CFileNode* GetNextSibling() const { return nextSibling_; }
  CFileNode* GetLastAddedChild() const { return lastAdded_; }
  void* GetEngineLink() const { return engineLink_; }
  void SetEngineLink(void* link) { engineLink_ = link; }

  // Links child in front of the existing children; takes ownership.
  void AddChild(CFileNode* child);
  // Links child after the last added child (in order); takes ownership.
  void AppendChild(CFileNode* child);
  // Links child directly after the sibling `after` (a child of this node).
  void InsertChildAfter(CFileNode* after, CFileNode* child);
  // Unlinks child without deleting it; false when it is not a child.
  bool RemoveChild(CFileNode* child);

  const wchar_t* GetName() const { return record_ ? record_->GetName() : L""; }
  bool IsFolder() const { return record_ && record_->IsDirectory(); }

private:
  CFileNode* parent_ = nullptr;
  CFileNode* firstChild_ = nullptr;
  CFileNode* nextSibling_ = nullptr;
  std::unique_ptr<IFileProperties> record_;
  void* engineLink_ = nullptr;
  CFileNode* lastAdded_ = nullptr;
};

constexpr size_t kVolumeInfoSize = 264;

class CFileSystemNode : public CFileNode {
public:
  CFileSystemNode() { std::memset(volumeInfo_, 0, sizeof(volumeInfo_)); }
  explicit CFileSystemNode(std::unique_ptr<IFileProperties> record) : CFileNode(std::move(record)) {
    std::memset(volumeInfo_, 0, sizeof(volumeInfo_));
  }

  int IsFileSystemRoot() const override { return 1; }
  int GetLocation(uint64_t* baseSector, int* sectorsPerUnit) const override;
  int GetFileSystemType() const override { return fileSystemType_; }
  virtual void SetLocation(uint64_t baseSector, int sectorsPerUnit);
  virtual void SetFileSystemType(int type) { fileSystemType_ = type; }
  virtual void GetVolumeInfo(void* out) const { std::memcpy(out, volumeInfo_, kVolumeInfoSize); }
  virtual void SetVolumeInfo(const void* in) { std::memcpy(volumeInfo_, in, kVolumeInfoSize); }

  // Sets the check state of node (and, without singleNode, its whole subtree
  // and its ancestors), keeping the file-system roots' statistics right.
  // state 3 toggles; 0 or 2 sets that state.
  virtual void SetCheckState(CFileNode* node, bool singleNode, int state);
  virtual int SetNodeMark(CFileNode* node, uint8_t value);
  virtual void GetTreeStatistics(TreeStatistics* out) const { *out = statistics_; }
  virtual void RecomputeStatistics();

  const TreeStatistics& Statistics() const { return statistics_; }
  TreeStatistics& MutableStatistics() { return statistics_; }
  // Labels longer than 40 characters are cut; an empty text clears it.
  void SetLabel(const std::wstring& label) { label_ = label.substr(0, 40); }
  const std::wstring& GetLabel() const { return label_; }

private:
  TreeStatistics statistics_;
  unsigned char volumeInfo_[kVolumeInfoSize];
  uint64_t baseSector_ = 0;
  int sectorsPerUnit_ = 0;
  int fileSystemType_ = FS_UNKNOWN;
  std::wstring label_;
};

// Counts one node's record into a statistics record (files only).
void CountIntoStatistics(const CFileNode* node, TreeStatistics* stats);
