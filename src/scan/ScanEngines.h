// The engines of one scan, by the process-wide scan options.
#pragma once

#include <memory>
#include <vector>

class IFileSystemSearchController;

using EngineList = std::vector<std::unique_ptr<IFileSystemSearchController>>;

// Appends the FAT, NTFS and exFAT engines unless only carving is asked
// for, then the signature engine when carving is on.
void CreateScanEngines(EngineList& engines);

// The NTFS engine, made in a translation unit of its own: the FAT and NTFS
// engine headers declare helper types of the same names.
std::unique_ptr<IFileSystemSearchController> NewNtfsEngine();
