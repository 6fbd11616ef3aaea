// What assistive tools (screen readers, AT-SPI) see of a CDiskListCtrl: a
// list whose children are its rows in the order shown, each row with its
// name (the first cell), its tick state and its cells, a push-button cell
// (SCAN) as a button that can be pressed. Rows are told apart by their
// model row, so they stay valid when the list is sorted anew; a new model
// drops them all.
#pragma once

#include <QAccessibleWidget>
#include <map>

class CDiskListCtrl;

class DiskListAccessible : public QAccessibleWidget {
public:
  explicit DiskListAccessible(CDiskListCtrl* list);
  ~DiskListAccessible() override;

  CDiskListCtrl* List() const;

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QString text(QAccessible::Text t) const override;

  // The interface of a model row; null when out of range.
  QAccessibleInterface* Row(int row) const;
  // The model changed: every row's interface goes.
  void ResetRows();

private:
  mutable std::map<int, QAccessible::Id> rows_;
};

// Makes the interface for a CDiskListCtrl; installed once as a factory.
QAccessibleInterface* DiskListAccessibleFactory(const QString& className, QObject* object);
