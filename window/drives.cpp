#include "window/drives.h"

#include <QDir>
#include <QStorageInfo>
#include <algorithm>

namespace tavik {

namespace {

// Whether Path is Directory or lies below it.
bool Within(const QString& Path, const QString& Directory) {
  if (Directory == QDir::rootPath()) return Path.startsWith(Directory);
  return Path == Directory || Path.startsWith(Directory + u'/');
}

// Mounted for the system's own use, never for a player's files.
bool SystemFileSystem(const QByteArray& Type) {
  static const QList<QByteArray> kTypes = {
      "autofs",  "binfmt_misc", "bpf",      "cgroup",   "cgroup2",   "configfs", "debugfs",
      "devpts",  "devtmpfs",    "efivarfs", "fusectl",  "hugetlbfs", "mqueue",   "nsfs",
      "overlay", "proc",        "pstore",   "ramfs",    "rpc_pipefs", "securityfs", "squashfs",
      "sysfs",   "tmpfs",       "tracefs",  "fuse.snapfuse"};
  return kTypes.contains(Type);
}

// Where data volumes are mounted: by the desktop for removable media, by an
// administrator for disks and shares.
bool DataPlace(const QString& Root) {
  for (const char* place : {"/media", "/run/media", "/mnt"}) {
    if (Within(Root, QLatin1String(place)) && Root != QLatin1String(place)) return true;
  }
  return false;
}

}  // namespace

QList<TVolume> MountedVolumes() {
  QList<TVolume> volumes;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (volume.isValid() && volume.isReady()) volumes.push_back({volume.rootPath(), volume.fileSystemType()});
  }
  return volumes;
}

QStringList DriveList(const QList<TVolume>& Mounted, const QString& Home, const QString& Current) {
  QStringList drives{QDir::rootPath()};
  if (!Home.isEmpty() && Home != QDir::rootPath()) drives << Home;
  QStringList data;
  for (const TVolume& volume : Mounted) {
    if (DataPlace(volume.RootPath) && !SystemFileSystem(volume.FileSystemType)) data << volume.RootPath;
  }
  data.sort();
  drives << data;
  drives.removeDuplicates();

  if (DriveOf(drives, Current) == QDir::rootPath()) {
    // The deepest volume holding Current, whatever kind it is.
    QString own;
    for (const TVolume& volume : Mounted) {
      if (Within(Current, volume.RootPath) && volume.RootPath.size() > own.size()) own = volume.RootPath;
    }
    if (!own.isEmpty() && !drives.contains(own)) drives << own;
  }
  return drives;
}

QString DriveOf(const QStringList& Drives, const QString& Directory) {
  QString best;
  for (const QString& drive : Drives) {
    if (Within(Directory, drive) && drive.size() > best.size()) best = drive;
  }
  return best;
}

}  // namespace tavik
