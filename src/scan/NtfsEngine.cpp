/*
 * Creates an NTFS search controller and returns it, owned by the caller, through the generic
 * search-controller interface.
 */
#include "scan/ScanEngines.h"

#include "fs/ntfs/NTFSSearchController.h"

std::unique_ptr<IFileSystemSearchController> NewNtfsEngine() { return std::make_unique<CNTFSSearchController>(); }
