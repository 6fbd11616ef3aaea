// The folder tree of the save-path dialog: the home folder, the computer
// from "/" and every mounted volume, removable ones labelled "Removable
// (<mount point>)". Folders are listed when their item is first expanded;
// hidden folders are left out, as nothing may be saved into them.
#pragma once

#include <QTreeWidget>

class CShellTreeCtrl : public QTreeWidget {
  Q_OBJECT

public:
  explicit CShellTreeCtrl(QWidget* parent);

  // The top items, as they were filled; for the dialog and tests.
  QTreeWidgetItem* HomeItem() const { return home_; }
  QTreeWidgetItem* ComputerItem() const { return computer_; }
  // The folder of an item ("" for none).
  static QString PathOf(const QTreeWidgetItem* item);

signals:
  // The selected item's folder, "" when the item is not a folder.
  void pathSelected(const QString& path);

private:
  QTreeWidgetItem* AddFolder(QTreeWidgetItem* parent, const QString& label, const QString& path);
  void FillChildren(QTreeWidgetItem* item);
  void AddMountedVolumes();

  QTreeWidgetItem* home_;
  QTreeWidgetItem* computer_;
};
