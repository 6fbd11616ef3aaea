// What the browser tells of a found file beyond its folder entry: a name
// whose lost part was filled in from its neighbours (shown in italics),
// bytes on sectors the scan could not read or known to be missing
// ("damaged"), extents put together from fragments ("reassembled"); shown
// as badges after the name and in its tooltip. A carved file named from its
// metadata tells its carved name in the tooltip.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "ui/widgets/IListModel.h"

class CFileNode;
class SectorRanges;

struct FileNotes {
  bool restoredName = false;
  bool damaged = false;
  bool reassembled = false;
  uint64_t unreadableBytes = 0;
  uint64_t size = 0;
  QString carvedName;  // where the metadata named a carved file
};

// unreadable: the sectors the scan could not read (null: none known).
FileNotes NotesOf(const CFileNode* node, const SectorRanges* unreadable);
std::vector<CellBadge> NoteBadges(const FileNotes& notes);
// One line per note; empty when there is nothing to tell.
QString NotesToolTip(const FileNotes& notes);
// "312 of 2,048 KB unreadable, saved as zeros": both rounded up to whole KB.
QString UnreadableText(uint64_t unreadableBytes, uint64_t size);
