// What a scan found, for people (summaries, the tree) and for programs
// (JSON).
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fs/FileSystemTypes.h"
#include "scan/BuildRootFileNode.h"
#include "scan/FileOutcome.h"

class CFileNode;
class CFileSystemNode;

struct FileSystemSummary {
  std::string name;
  std::string label;  // the volume's label, or what the scan calls it ("Lost FAT32 volume at sector 8192")
  int type = FS_UNKNOWN;
  uint64_t files = 0;
  uint64_t deleted = 0;
  uint64_t bytes = 0;
  std::map<std::string, uint64_t> rawFiles;  // carved files by type folder
};

std::vector<FileSystemSummary> SummariseTree(CFileNode* root);
uint64_t CountFiles(const std::vector<FileSystemSummary>& summaries);

// "unreadable: 8 sectors in 1 ranges (first at sector 20480)", or "" when
// the scan read every sector.
std::string UnreadableLine(const SectorRanges& unreadable);

void PrintPartitions(std::FILE* out, const ScanReport& report);
void PrintSummary(std::FILE* out, const std::vector<FileSystemSummary>& summaries);
// How many carved files were left out as copies of listed deleted files;
// nothing when none were.
void PrintCarvedCopies(std::FILE* out, const ScanReport& report);
// The tree below root, one entry a line, with sizes and states.
void PrintTree(std::FILE* out, CFileNode* root);

// A file's or folder's state as words ("deleted", "lost", ...), or "".
std::string StateText(uint16_t state);
// Deleted itself or inside a deleted folder.
bool IsDeletedFile(const CFileNode* node);

// The scan's result as JSON; with outcomes, every file a recovery began
// carries how it ended.
bool WriteJson(const std::string& path, const std::string& source, uint64_t sectors, const ScanReport& report,
               CFileNode* root, std::string* error, const std::vector<FileOutcome>* outcomes = nullptr);
