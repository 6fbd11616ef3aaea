/*
 * Summarises a FILE record through its view: the directory flag and sector come from the header,
 * and the parent comes from the first two $FILE_NAME attributes, which may lie in extension
 * records.
 */
#include "fs/ntfs/CommonFileRecordInfo.h"

#include "fs/ntfs/CreateFileProperties.h"
#include "fs/ntfs/FileRecordView.h"

bool ReadRecordInfo(FileRecordView& view, CCommonFileRecordInfo* out) {
  if (!view.IsValid()) return false;
  FileRecordHeader h = view.Header();
  out->isDirectory = h.IsDirectory();
  out->sector = view.Sector();
  // The number is present only in the newer header layout; otherwise kUnknownRecord marks it as
  // unknown.
  out->recordNumber = h.hasNumber ? h.number : kUnknownRecord;
  FileNameInfo first, second;
  FileRecordView::Found a;
  bool hasFirst = view.FindAttribute(NTFS_FILE_NAME, 0, &a) && ReadFileName(a.attribute, &first);
  // A missing or unreadable second name leaves hasSecond false, so ChooseParent ignores its unread
  // parent.
  bool hasSecond = view.FindAttribute(NTFS_FILE_NAME, 1, &a) && ReadFileName(a.attribute, &second);
  out->parent = ChooseParent(first.parent, hasFirst, second.parent, hasSecond);
  return true;
}
