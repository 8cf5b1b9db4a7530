// The picker's drive list on a system without drive letters: what a player
// would call a drive, from the file systems mounted.
#include <QtTest>

#include "window/drives.h"

using namespace tavik;

// Test table columns hold their values by meta-type, so the list type has to be declared. The
// macro specialises a Qt template and must stand outside any namespace.
Q_DECLARE_METATYPE(QList<tavik::TVolume>)

namespace {

// The mounts of a desktop with a snap or two, a USB stick, a data disk and
// a network share, besides the machine's own.
const QList<TVolume> kDesktop = {
    {"/", "ext4"},
    {"/boot", "ext4"},
    {"/boot/efi", "vfat"},
    {"/dev", "devtmpfs"},
    {"/dev/shm", "tmpfs"},
    {"/proc", "proc"},
    {"/sys", "sysfs"},
    {"/sys/fs/cgroup", "cgroup2"},
    {"/run", "tmpfs"},
    {"/run/user/1000", "tmpfs"},
    {"/snap/core22/1380", "squashfs"},
    {"/snap/firefox/4173", "squashfs"},
    {"/var/lib/docker/overlay2/5c1f/merged", "overlay"},
    {"/tmp", "tmpfs"},
    {"/home", "ext4"},
    {"/media/alice/STICK", "vfat"},
    {"/media/alice/CDROM", "iso9660"},
    {"/run/media/alice/Backup", "exfat"},
    {"/mnt/data", "ext4"},
    {"/mnt/share", "cifs"},
    {"/mnt/c", "9p"},
    {"/mnt/ramdisk", "tmpfs"},
    {"/mnt/image", "squashfs"},
};

}  // namespace

class TDrivesTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before driveList and runs that once per row. The values of a row must
  // follow the order and types of the columns.
  void driveList_data() {
    QTest::addColumn<QList<TVolume>>("mounted");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("drives");
    QTest::addColumn<QString>("shown");  // the entry the current directory is on

    // The root comes first and the rest is sorted by path, so CDROM precedes STICK although it is
    // mounted after it. The home directory is listed without being a mount, while the tmpfs and
    // squashfs under /mnt are left out.
    const QStringList desktop = {"/",
                                 "/home/alice",
                                 "/media/alice/CDROM",
                                 "/media/alice/STICK",
                                 "/mnt/c",
                                 "/mnt/data",
                                 "/mnt/share",
                                 "/run/media/alice/Backup"};
    // Both / and /home/alice contain this directory; the deeper entry is the one shown.
    QTest::newRow("in a home directory")
        << kDesktop << "/home/alice" << "/home/alice/games" << desktop << "/home/alice";
    QTest::newRow("on a stick")
        << kDesktop << "/home/alice" << "/media/alice/STICK/progs" << desktop
        << "/media/alice/STICK";
    QTest::newRow("in the root's own tree")
        << kDesktop << "/home/alice" << "/usr/share/games" << desktop << "/";
    // The extra entry goes at the end, not in sorted order. /boot is a mount as well, but
    // /boot/efi is nearer.
    QTest::newRow("on a mount the list leaves out: kept while there")
        << kDesktop << "/home/alice" << "/boot/efi/EFI" << desktop + QStringList{"/boot/efi"}
        << "/boot/efi";
    QTest::newRow("in a snap") << kDesktop << "/home/alice" << "/snap/core22/1380/usr"
                               << desktop + QStringList{"/snap/core22/1380"}
                               << "/snap/core22/1380";
    QTest::newRow("in /tmp") << kDesktop << "/home/alice" << "/tmp/x"
                             << desktop + QStringList{"/tmp"} << "/tmp";
    // /home/alice2 begins with the text of /home/alice but is no folder in it, so whole path parts
    // must be compared. The mount that holds it is /home.
    QTest::newRow("home beside a drive's name: not inside it")
        << kDesktop << "/home/alice" << "/home/alice2" << desktop + QStringList{"/home"}
        << "/home";
    // An overlay is left out elsewhere, yet the root stays whatever its type.
    QTest::newRow("a container: the root alone")
        << QList<TVolume>{{"/", "overlay"}, {"/proc", "proc"}, {"/etc/hosts", "ext4"}}
        << "/root" << "/work" << QStringList{"/", "/root"} << "/";
    // The two coincide and must give one entry, not two.
    QTest::newRow("home is the root") << QList<TVolume>{{"/", "ext4"}} << "/" << "/"
                                      << QStringList{"/"} << "/";
    // The root is listed even when no mount names it, and an empty home adds nothing.
    QTest::newRow("nothing mounted that is known")
        << QList<TVolume>{} << "" << "/srv/x" << QStringList{"/"} << "/";
  }
  void driveList() {
    QFETCH(QList<TVolume>, mounted);
    QFETCH(QString, home);
    QFETCH(QString, current);
    QFETCH(QStringList, drives);
    QFETCH(QString, shown);
    const QStringList list = DriveList(mounted, home, current);
    QCOMPARE(list, drives);
    QCOMPARE(DriveOf(list, current), shown);
  }

  // This machine's drive list starts at the root and holds where the
  // current directory is.
  void thisMachine() {
    // The mounts differ between machines, so only what holds everywhere is checked. On an empty
    // list, value(0) gives an empty string and the comparison fails in the ordinary way.
    const QStringList list = DriveList(MountedVolumes(), QDir::homePath(), QDir::currentPath());
    QCOMPARE(list.value(0), QDir::rootPath());
    QVERIFY(list.contains(QDir::homePath()));
    QVERIFY(!DriveOf(list, QDir::currentPath()).isEmpty());
  }
};

QTEST_MAIN(TDrivesTest)
#include "drives_qtest.moc"
