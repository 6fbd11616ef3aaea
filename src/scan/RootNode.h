// The top of every found-file tree.
#pragma once

class CFileSystemNode;

// A folder named "Root", type unknown, without location.
CFileSystemNode* CreateRootNode();
