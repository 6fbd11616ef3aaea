// The test of a target folder before anything is saved there: a sane,
// absolute path to a folder that exists and can be written. Mount points
// stand where drive letters stand.
#pragma once

#include <QString>

class QWidget;

enum SavePathCode {
  SAVE_PATH_OK = 0,
  SAVE_PATH_NO_MEDIUM = 1,
  SAVE_PATH_NO_DRIVE = 2,
  SAVE_PATH_NOT_FORMATTED = 3,
  SAVE_PATH_BAD = 4,
  SAVE_PATH_NOT_READY = 6,
  SAVE_PATH_NOT_WRITABLE = 7,
  SAVE_PATH_NOT_LOCAL = 8,
  SAVE_PATH_BAD_SYMBOL = 10,
  SAVE_PATH_TOO_LONG = 11,
  SAVE_PATH_EMPTY = 12,
};

// The code of path, in the order of the tests: length, empty, a hidden or
// relative component ("/." anywhere), an absolute path, forbidden
// characters, the folder's volume, and whether the folder lets us write in
// it (asked, never tried: nothing is created by the test).
int CheckSavePath(const QString& path);

// Shows the message of a code other than 0 (product name as caption).
void ShowSavePathMessage(QWidget* parent, int code);
