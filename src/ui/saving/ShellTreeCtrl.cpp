/*
 * Builds a folder tree that is filled on demand. Its top items are the home folder, "/" and each
 * user volume from the mount table, and each item carries its path in a data role. Expanding an
 * item lists its subfolders once. Changing the current item emits that item's path.
 */
#include "ui/saving/ShellTreeCtrl.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileIconProvider>

#include "app/TextIds.h"
#include "storage/BlockSysfs.h"
#include "storage/MountInfo.h"
#include "ui/widgets/UiText.h"

namespace {

// Holds the folder path that each item stands for.
constexpr int kPathRole = Qt::UserRole;
// Set once an item's subfolders are listed, so a second expansion adds nothing.
constexpr int kFilledRole = Qt::UserRole + 1;

// Where desktops mount the user's volumes.
bool IsVolumeFolder(const std::string& mountPoint) {
  // The trailing slash means "/media" itself is not taken as a volume, only the folders below it.
  for (const char* prefix : {"/media/", "/mnt/", "/run/media/"}) {
    if (mountPoint.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

}  // namespace

CShellTreeCtrl::CShellTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QTreeWidget::itemExpanded, this, &CShellTreeCtrl::FillChildren);
  connect(this, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { emit pathSelected(PathOf(item)); });

  home_ = AddFolder(nullptr, UiText(qm::text::kHome), QDir::homePath());
  computer_ = AddFolder(nullptr, UiText(qm::text::kComputer), QStringLiteral("/"));
  AddMountedVolumes();
  // Expanding the computer item lists the folders of "/" at once through FillChildren.
  computer_->setExpanded(true);
}

QString CShellTreeCtrl::PathOf(const QTreeWidgetItem* item) {
  return item ? item->data(0, kPathRole).toString() : QString();
}

QTreeWidgetItem* CShellTreeCtrl::AddFolder(QTreeWidgetItem* parent, const QString& label, const QString& path) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  item->setText(0, label);
  item->setData(0, kPathRole, path);
  item->setIcon(0, QFileIconProvider().icon(QFileIconProvider::Folder));
  // Every folder shows an expand arrow before its contents are known. FillChildren removes the
  // arrow when no subfolders turn up.
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

void CShellTreeCtrl::FillChildren(QTreeWidgetItem* item) {
  if (item->data(0, kFilledRole).toBool()) return;
  item->setData(0, kFilledRole, true);
  const QDir folder(PathOf(item));
  // Without QDir::Hidden, hidden folders are not listed. Names sort without regard to case.
  const QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString& name : names) AddFolder(item, name, folder.filePath(name));
  if (names.isEmpty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void CShellTreeCtrl::AddMountedVolumes() {
  QStringList seen;
  const MountTable mounts = MountTable::Load();
  for (const MountEntry& mount : mounts.Entries()) {
    const std::string& point = mount.mountPoint;
    const QString path = QString::fromStdString(point);
    // A mount point can appear more than once in the table. Only its first entry is added.
    if (!IsVolumeFolder(point) || seen.contains(path)) continue;
    seen << path;
    struct stat info {};
    if (stat(point.c_str(), &info) != 0) continue;
    const bool removable = BlockRemovable(info.st_dev) == 1;
    AddFolder(nullptr, removable ? UiText(qm::text::kRemovable).arg(path) : path, path);
  }
}
