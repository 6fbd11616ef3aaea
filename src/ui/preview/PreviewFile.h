// Previewing a found file: the checks, the read from the scanned device and
// the modal preview window.
#pragma once

class CFileNode;
class IStorageDev;
class QWidget;

constexpr unsigned long long kMaxPreviewSize = 80ull * 1024 * 1024;

// 0 when node may be previewed, else the number of the refusal text.
int PreviewRefusal(const CFileNode* node);
// Checks, reads and shows node's file modally over parent. Refusals and a
// failed read are told in a message box.
void PreviewFile(QWidget* parent, CFileNode* node, IStorageDev* device);
