/*
 * Builds the order in which a list shows its rows. CompareRows orders two rows by the column's
 * kind. SortedRowOrder starts from the model order, cuts it at group rows and hands each run
 * between them to SortRun, so group rows stay at their model positions. In folders-first mode each
 * run is first split into its folders and then its other rows, and each part is sorted on its own.
 */
#include "ui/widgets/ListRowOrder.h"

#include <algorithm>
#include <numeric>

#include "ui/widgets/IListModel.h"

namespace {

template <typename T>
int Compare(const T& a, const T& b) {
  // Needs only operator<, and returns -1, 0 or 1.
  return a < b ? -1 : (b < a ? 1 : 0);
}

void SortRun(const IListModel& model, const ListColumn& column, int columnIndex, bool ascending, bool foldersFirst,
             std::vector<int>::iterator first, std::vector<int>::iterator last) {
  auto before = [&](int a, int b) {
    const int c = CompareRows(model, column, columnIndex, a, b);
    // Descending flips the test rather than the finished order, so rows with equal keys keep their
    // model order in both directions.
    return ascending ? c < 0 : c > 0;
  };
  if (foldersFirst) {
    // stable_partition returns the first non-folder, so [first, files) holds the folders and
    // [files, last) the rest, both still in model order.
    auto files = std::stable_partition(first, last, [&](int row) { return model.IsFolder(row); });
    std::stable_sort(first, files, before);
    std::stable_sort(files, last, before);
  } else {
    std::stable_sort(first, last, before);
  }
}

}  // namespace

int CompareRows(const IListModel& model, const ListColumn& column, int columnIndex, int a, int b) {
  switch (column.kind) {
    case LIST_COLUMN_TEXT:
    case LIST_COLUMN_OPTIONS:
      // An options column sorts by its cell text, just as a text column does.
      return QString::compare(model.GetText(a, columnIndex), model.GetText(b, columnIndex), Qt::CaseInsensitive);
    case LIST_COLUMN_SIZE: return Compare(model.GetSize(a, columnIndex), model.GetSize(b, columnIndex));
    case LIST_COLUMN_STRING:
      return QString::compare(model.GetString(a, columnIndex), model.GetString(b, columnIndex), Qt::CaseInsensitive);
    case LIST_COLUMN_CUSTOM: {
      const int va = model.GetCustomValue(a, columnIndex);
      const int vb = model.GetCustomValue(b, columnIndex);
      // Without a compare function, custom values sort as plain ints.
      return column.compare ? column.compare(va, vb) : Compare(va, vb);
    }
    case LIST_COLUMN_NUMBER: return Compare(model.GetNumber(a, columnIndex), model.GetNumber(b, columnIndex));
    case LIST_COLUMN_TIME: return Compare(model.GetTime(a, columnIndex), model.GetTime(b, columnIndex));
    // Button columns and unknown kinds compare equal, so the stable sort leaves their rows as they
    // are.
    default: return 0;
  }
}

std::vector<int> SortedRowOrder(const IListModel& model, const ListColumn* column, int columnIndex, bool ascending,
                                bool foldersFirst) {
  // A negative count gives an empty order rather than a huge allocation.
  std::vector<int> order(static_cast<size_t>(std::max(0, model.GetCount())));
  std::iota(order.begin(), order.end(), 0);
  if (!column || columnIndex < 0 || column->kind == LIST_COLUMN_BUTTON) return order;
  auto runStart = order.begin();
  for (auto it = order.begin(); it != order.end(); ++it) {
    if (!model.IsGroupRow(*it)) continue;
    // At a group row the rows from runStart up to it are sorted, and the next run starts after it.
    // Example: with rows 0..5 and group rows 0 and 3, the empty run before 0 and then rows 1-2 are
    // sorted here, and rows 4-5 after the loop.
    SortRun(model, *column, columnIndex, ascending, foldersFirst, runStart, it);
    runStart = it + 1;
  }
  // The last run is sorted here: the rows after the last group row, or the whole list when it has
  // no group rows.
  SortRun(model, *column, columnIndex, ascending, foldersFirst, runStart, order.end());
  return order;
}
