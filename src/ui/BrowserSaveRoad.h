// Where the file browser hands files over to be saved.
#pragma once

class CDRMainFrame;
class CFileNode;
class CFileSystemNode;
class IStorageDev;

// Recover: every ticked file under root.
void SaveCheckedFiles(CDRMainFrame* frame, CFileSystemNode* root, IStorageDev* device);
// "Recover file": one file.
void SaveOneFile(CDRMainFrame* frame, CFileNode* node, IStorageDev* device);
