// The two roads that write found files to another drive. Both only read the
// scanned device.
//
// StartRecoverCheckedFiles: the browser's Recover command. Opens the
// save-path dialog over frame for every ticked file under root; after its
// checks it runs the saving dialog and then shows the result dialog. Returns
// when the road is done (or refused); the tree and its ticks are unchanged.
//
// RecoverSingleFile: "Recover file" in a file's context menu. Asks for a
// target file name, checks the target, writes the one file under a small
// progress dialog and says "Recover completed!"; a cancelled or failed write
// leaves no file behind.
#pragma once

class CDRMainFrame;
class CFileNode;
class CFileSystemNode;
class IStorageDev;
class QString;

void StartRecoverCheckedFiles(CDRMainFrame* frame, CFileSystemNode* root, IStorageDev* device);
// Whether a saved scan may be written at path: yes unless it lies on the
// disk being recovered and the user, asked, says no.
bool MaySaveScanAt(CDRMainFrame* frame, CFileSystemNode* root, IStorageDev* device, const QString& path);
void RecoverSingleFile(CDRMainFrame* frame, CFileNode* node, IStorageDev* device);
