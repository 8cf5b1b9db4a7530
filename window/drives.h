#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tavik {

// A mounted file system, as the drive list needs to know it.
struct TVolume {
  QString RootPath;
  QByteArray FileSystemType;
};

// The file systems mounted now.
QList<TVolume> MountedVolumes();

// What the picker's drive list offers, on a system without drive letters:
// what a player would call a drive. The root first, then the home
// directory, then the volumes mounted for data where desktops and
// administrators mount them (/media, /run/media, /mnt), in path order. The
// machine's own mounts are left out: pseudo and memory file systems, snap
// and other squashfs images, /boot, and anything else the system mounts for
// itself. The volume of Current is added when no other place but the root
// holds it, so the list always shows where the picker is.
QStringList DriveList(const QList<TVolume>& Mounted, const QString& Home, const QString& Current);

// The entry of Drives that holds Directory: the longest one it lies in.
QString DriveOf(const QStringList& Drives, const QString& Directory);

}  // namespace tavik
