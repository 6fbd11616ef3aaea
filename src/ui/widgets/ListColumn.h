// One column of a CDiskListCtrl: its title, its kind (what a cell shows
// and how the column sorts), its width and, for the custom kind, how a
// value is written and compared.
#pragma once

#include <QString>
#include <functional>

enum ListColumnKind {
  LIST_COLUMN_TEXT = 0,
  LIST_COLUMN_SIZE = 1,
  LIST_COLUMN_STRING = 2,
  LIST_COLUMN_CUSTOM = 3,
  LIST_COLUMN_NUMBER = 4,
  LIST_COLUMN_TIME = 5,
  LIST_COLUMN_OPTIONS = 6,
  LIST_COLUMN_BUTTON = 7,
};

struct ListColumn {
  static constexpr int kMinWidth = 30;

  QString title;
  int kind = LIST_COLUMN_TEXT;
  int width = 100;
  std::function<QString(int value)> format;      // custom kind
  std::function<int(int a, int b)> compare;       // custom kind: < 0, 0, > 0
};
