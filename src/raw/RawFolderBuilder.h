// Turns the carved-file set into the "Raw Files" folder: one folder per
// file type, files named FILE001.JPG and on, split into sub-folders of 300.
// With a device, a file whose metadata names it takes that name instead
// (photos by capture time and camera, or in their camera's folder under its
// own number; documents by title; songs by artist and title).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fs/RawFileInfo.h"

class IStorageDev;
class IIsClusterUsed;
class IDIRBuildCallback;
class CFileNode;
class CFileSystemNode;
class CRAWFileProperties;

class RawFolderBuilder {
public:
  // clusterUse: only files starting in space it reports unused are listed
  // (null: every file). callback may be null.
  // device: where carved JPEG pictures whose coded data breaks off are
  // looked for in two pieces (null: they are listed as carved).
  RawFolderBuilder(IIterator<CRawFileInfo*>* files, const IIsClusterUsed* clusterUse, IDIRBuildCallback* callback,
                   IStorageDev* device = nullptr);

  // Builds the folder on the calling thread; null when carving is off.
  CFileSystemNode* Build();
  bool IsDone() const { return done_; }

private:
  struct TypeFolder {
    uint32_t count = 0;
    CFileNode* current = nullptr;  // the type's folder under "Raw Files"
  };

  bool Listed(const CRawFileInfo& info) const;
  std::wstring Text(int id) const;
  CFileNode* NewFolder(const std::wstring& name) const;
  void AddFile(const CRawFileInfo& info);
  void JoinPieces(const CRawFileInfo& info, CRAWFileProperties* record) const;
  // Names the record from its file's metadata; returns the camera folder
  // it belongs in, or null.
  CFileNode* NameFromMetadata(const CRawFileInfo& info, CRAWFileProperties* record);
  void FinishNames();

  IIterator<CRawFileInfo*>* files_;
  const IIsClusterUsed* clusterUse_;
  IDIRBuildCallback* callback_;
  IStorageDev* device_;
  std::set<uint64_t> starts_;  // of every carved file
  // Files listed whose coded data breaks off, searched for in two pieces
  // once every file is listed.
  std::vector<std::pair<CRawFileInfo, CRAWFileProperties*>> broken_;
  CFileSystemNode* root_ = nullptr;
  std::map<int32_t, TypeFolder> types_;
  std::map<std::wstring, CFileNode*> cameraFolders_;
  std::set<std::wstring> metadataNames_;  // taken, by folder and lower-case name
  bool done_ = false;
};

// The "Raw Files" folder of the carved files, or null when carving is off.
// With runOnThread the build runs on a worker while this thread runs the
// process's pump function.
CFileSystemNode* BuildRawFolder(IStorageDev* device, IIterator<CRawFileInfo*>* files, const IIsClusterUsed* clusterUse,
                                IDIRBuildCallback* callback, bool runOnThread);
