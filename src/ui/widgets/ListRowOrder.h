// The order in which a list shows its model's rows when sorted by a column:
// group rows keep their places, the rows between two group rows are sorted
// among themselves (stably: equal keys keep the model's order), and in
// folders-first mode the folders of each run come before the other rows.
#pragma once

#include <vector>

#include "ui/widgets/ListColumn.h"

class IListModel;

// Compares rows a and b by the column's kind: < 0, 0 or > 0.
int CompareRows(const IListModel& model, const ListColumn& column, int columnIndex, int a, int b);

// The model's order when the column cannot be sorted (a button column) or
// columnIndex is negative.
std::vector<int> SortedRowOrder(const IListModel& model, const ListColumn* column, int columnIndex, bool ascending,
                                bool foldersFirst);
