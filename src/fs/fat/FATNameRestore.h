// Deleted 8.3 names whose first character was overwritten by the deleted
// mark get it back from the names beside them.
#pragma once

class CFileNode;

namespace qm::fat {

// For every child of folder whose name lost its first character ("#"
// stands for it): the other names of the folder that share its pattern vote
// with their first character, and the most common wins (the lowest on a
// tie); the record is then marked STATE_NAME_RESTORED. A name shares the
// pattern when it has the same extension and the same length, and after the
// first character the same characters, any digit matching any digit, with
// at least one character other than a digit in common (IMG_0101.JPG and
// IMG_0102.JPG for #MG_0103.JPG). Without such a name "#" stays.
void RestoreLostFirstCharacters(CFileNode* folder);

}  // namespace qm::fat
