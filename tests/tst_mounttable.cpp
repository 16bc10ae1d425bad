// What the mount tables say about a trash folder's mount, read from tables
// written for the test: escapes, options from each table, and which of
// several mounts at one place decides.

#include "platform/mounttable.h"
#include "platform/pathcodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using MountTable::Trashing;

// The verdict column keeps its cells as Qt meta types, so the enum has to be declared as one; the
// macro must stand outside any namespace.
Q_DECLARE_METATYPE(Trashing)

namespace {

// The root and one disk whose mount point holds a space, as the kernel lists them.
constexpr char kMounts[] = "20 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                           "30 20 8:17 / /data/My\\040Disk rw,nosuid shared:2 - ext4 /dev/sdb1 rw\n";
// The mount helper's line for that disk, with options the kernel does not keep.
constexpr char kHelperLine[] = "ID=30 SRC=/dev/sdb1 TARGET=/data/My\\040Disk ROOT=/ OPTS=";

// Verdicts are compared as words so that a failing QCOMPARE prints both names. The switch has no
// default, which lets a compiler warn when an enumerator is added.
QString nameOf(Trashing verdict)
{
    switch (verdict) {
    case Trashing::allowed:
        return QStringLiteral("allowed");
    case Trashing::notMounted:
        return QStringLiteral("notMounted");
    case Trashing::systemInternal:
        return QStringLiteral("systemInternal");
    case Trashing::disabled:
        return QStringLiteral("disabled");
    }
    return QStringLiteral("unknown");
}

// Writes `text` to `path`; a null `text` leaves the file missing.
bool writeTable(const QString &path, const QByteArray &text)
{
    // Null and empty differ here: a default-constructed QByteArray creates no file, while "" would
    // create an empty one.
    if (text.isNull())
        return true;
    QFile file(path);
    // A short write counts as a failure. The file closes when the function returns, so the text is
    // written out before the lookup reads it.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

// Each row writes up to three tables into a temporary folder, points the lookup at them and
// compares its verdict; a last test asks the machine's real tables.
class TestMountTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trashingAt_data()
    {
        QTest::addColumn<QByteArray>("mountInfo");
        QTest::addColumn<QByteArray>("userTable");
        QTest::addColumn<QByteArray>("fsTab");
        QTest::addColumn<QByteArray>("mountPoint");
        QTest::addColumn<Trashing>("verdict");

        const QByteArray mounts(kMounts);
        const QByteArray helper(kHelperLine);
        const QByteArray none;
        // The folder's real name, with a plain space; in the tables the same space stands as \040,
        // octal for 32.
        const QByteArray disk("/data/My Disk");

        QTest::newRow("escaped mount point with a space") << mounts << none << none << disk << Trashing::allowed;
        QTest::newRow("the escape itself is no mount point")
            << mounts << none << none << QByteArray("/data/My\\040Disk") << Trashing::notMounted;
        // /data lies on the root mount but is not itself a mount point, and the mount that
        // contains it does not answer for it.
        QTest::newRow("a folder that is no mount point")
            << mounts << none << none << QByteArray("/data") << Trashing::notMounted;
        QTest::newRow("no readable mount table") << none << none << none << disk << Trashing::notMounted;

        // The option sits in the last field, behind the dash, not among the options before it.
        QTest::newRow("notrash in the mount's own options")
            << mounts + "31 20 8:33 / /data/Other rw - ext4 /dev/sdc1 rw,x-gvfs-notrash\n"
            << none << none << QByteArray("/data/Other") << Trashing::disabled;
        // The appended text completes OPTS=. The disk's mountinfo line lacks the option, so this
        // verdict can come from the helper's table alone.
        QTest::newRow("notrash in the mount helper's table") << mounts << helper + "x-gvfs-notrash\n"
                                                             << none << disk << Trashing::disabled;
        QTest::newRow("other options in the mount helper's table") << mounts << helper + "x-gvfs-show\n"
                                                                   << none << disk << Trashing::allowed;
        // The comment line has to be skipped and the mount point's \040 decoded before this entry
        // matches the disk.
        QTest::newRow("notrash in fstab") << mounts << none
                                          << QByteArray("# disks\n/dev/sdb1 /data/My\\040Disk ext4 "
                                                        "defaults,x-gvfs-notrash 0 2\n")
                                          << disk << Trashing::disabled;
        QTest::newRow("notrash in fstab for another place")
            << mounts << none << QByteArray("/dev/sdc1 /data/Other ext4 defaults,x-gvfs-notrash 0 2\n") << disk
            << Trashing::allowed;

        // Mount 40 has mount 30, the disk, as its parent and covers it at the same path, so its
        // tmpfs decides.
        QTest::newRow("last listed wins: a tmpfs on top of the disk")
            << mounts + "40 30 0:50 / /data/My\\040Disk rw - tmpfs tmpfs rw\n"
            << none << none << disk << Trashing::systemInternal;
        QTest::newRow("last listed wins: a disk on top of a tmpfs")
            << QByteArray("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                          "30 20 0:50 / /data/My\\040Disk rw - tmpfs tmpfs rw\n"
                          "40 30 8:17 / /data/My\\040Disk rw - ext4 /dev/sdb1 rw\n")
            << none << none << disk << Trashing::allowed;
        // The option belongs to mount 30, which mount 40 hides; options are not gathered over the
        // whole stack.
        QTest::newRow("last listed wins: notrash only on the mount below")
            << QByteArray("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                          "30 20 8:17 / /data/My\\040Disk rw - ext4 /dev/sdb1 rw,x-gvfs-notrash\n"
                          "40 30 8:33 / /data/My\\040Disk rw - ext4 /dev/sdc1 rw\n")
            << none << none << disk << Trashing::allowed;

        // Each of the three things a system mount is known by.
        QTest::newRow("system file system type")
            << mounts + "31 20 0:60 / /data/Proc rw - proc proc rw\n"
            << none << none << QByteArray("/data/Proc") << Trashing::systemInternal;
        QTest::newRow("system device") << mounts + "31 20 0:61 / /data/Fuse rw - fuse.x none rw\n"
                                       << none << none << QByteArray("/data/Fuse") << Trashing::systemInternal;
        // An ordinary ext4 disk, so the verdict can rest on nothing but its place.
        QTest::newRow("system place") << mounts + "31 20 8:49 / /home rw - ext4 /dev/sdd1 rw\n"
                                      << none << none << QByteArray("/home") << Trashing::systemInternal;
        QTest::newRow("below a system place")
            << mounts + "31 20 8:49 / /dev/usb\\040stick rw - ext4 /dev/sdd1 rw\n"
            << none << none << QByteArray("/dev/usb stick") << Trashing::systemInternal;
    }

    void trashingAt()
    {
        QFETCH(QByteArray, mountInfo);
        QFETCH(QByteArray, userTable);
        QFETCH(QByteArray, fsTab);
        QFETCH(QByteArray, mountPoint);
        QFETCH(Trashing, verdict);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString mountInfoPath = dir.filePath(QStringLiteral("mountinfo"));
        const QString userTablePath = dir.filePath(QStringLiteral("utab"));
        const QString fsTabPath = dir.filePath(QStringLiteral("fstab"));
        QVERIFY(writeTable(mountInfoPath, mountInfo));
        QVERIFY(writeTable(userTablePath, userTable));
        QVERIFY(writeTable(fsTabPath, fsTab));

        // libmount reads the mount helper's table along with the mount
        // table; the machine's own must not leak into the answer.
        const QByteArray savedUserTable = qgetenv("LIBMOUNT_UTAB");
        // Set before the lookup, because the call below passes just the mountinfo and fstab paths;
        // the helper's table is reached through the environment.
        qputenv("LIBMOUNT_UTAB", PathCodec::encode(userTablePath));
        const Trashing actual =
            MountTable::trashingAt(mountPoint, {PathCodec::encode(mountInfoPath), PathCodec::encode(fsTabPath)});
        // qgetenv gives null for an unset variable and an empty array for one set to nothing, so
        // the earlier state comes back in both cases.
        if (savedUserTable.isNull())
            qunsetenv("LIBMOUNT_UTAB");
        else
            qputenv("LIBMOUNT_UTAB", savedUserTable);
        // Compared last, since a failing QCOMPARE returns at once and would skip the restoring
        // above.
        QCOMPARE(nameOf(actual), nameOf(verdict));
    }

    // With no names given, the system's own tables: the root is always
    // mounted, and is part of the system.
    void systemTablesAreRead()
    {
        QCOMPARE(nameOf(MountTable::trashingAt("/")), nameOf(Trashing::systemInternal));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The new folder lies on some mount without being a mount point itself, so the real tables
        // give notMounted too.
        QCOMPARE(nameOf(MountTable::trashingAt(PathCodec::encode(dir.path()))), nameOf(Trashing::notMounted));
    }
};

QTEST_GUILESS_MAIN(TestMountTable)
#include "tst_mounttable.moc"
