// The checks of a target before the saving road writes anything, in the
// order the user meets them. Each refusal shows its message and is the
// only feedback; nothing is written before all have passed.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "ui/saving/TargetVolume.h"

class CFileNode;
class CFileSystemNode;
class IStorageDev;
class QWidget;
struct DeviceRecord;

constexpr uint64_t kFatFileLimit = 1ull << 32;

struct SaveSource {
  IStorageDev* device = nullptr;
  int mode = 6;
  const DeviceRecord* chosen = nullptr;                // the picked partition, if any
  const std::vector<DeviceRecord>* devices = nullptr;  // the home page's list, if any
  TargetVolumeQuery queryVolume;                       // empty: QueryTargetVolume
};

// The volume of path through source's query.
bool QueryVolume(const SaveSource& source, const std::string& path, TargetVolume* out);

// The first ticked file of 4 GiB or more under root, in tree order, or null.
CFileNode* FirstFileTooLargeForFat(CFileNode* root);

// The save-path dialog's checks for the ticked files under root: the path,
// the source disk (asks; No refuses), encrypted files outside NTFS, files
// too large for FAT, and free space. True when path may be used.
bool CheckSaveTarget(QWidget* parent, const SaveSource& source, CFileSystemNode* root, const QString& path);

// The messages the one-file road shares with it.
bool AskSaveOnSource(QWidget* parent);
void ShowEncryptedNeedsNtfs(QWidget* parent, bool warning);
void ShowTooLargeForFat(QWidget* parent);
void ShowNotEnoughSpace(QWidget* parent);
