/*
 * Writes the sample developer folder that tests analyse, and measures folders independently for
 * comparison. build() creates the files with fixed sizes and takes the contents of each
 * device.plist from plist(), which has a binary form made with BinaryList and an XML form made
 * with Qt's stream writer. referenceSize() walks a tree with nftw and adds up in a file-wide
 * total, so two calls must not run at the same time.
 */
#include "support/developerfolder.h"

#include "support/binarylist.h"
#include "support/fixture.h"

#include <QFile>
#include <QXmlStreamWriter>

#include <algorithm>
#include <ftw.h>
#include <sys/stat.h>

namespace DeveloperFolder {

// Entries keep the order given, and a key given twice is written twice.
QByteArray plist(std::initializer_list<std::pair<const char *, const char *>> entries, bool binary)
{
    if (binary) {
        // Text that is all ASCII is stored as such, any other as UTF-16.
        BinaryList list;
        // Adds one string object and returns its index. A single byte of 0x80 or above, as in any
        // accented letter in UTF-8, moves the whole text to UTF-16.
        auto text = [&list](const char *utf8) {
            const QByteArray bytes(utf8);
            const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
            return ascii ? list.string(bytes) : list.utf16(QString::fromUtf8(bytes));
        };
        QList<std::pair<quint64, quint64>> refs;
        // Braces evaluate from left to right, so a key gets its index just before its value: 0 and
        // 1 for the first pair.
        for (const auto &[key, value] : entries)
            refs.append({text(key), text(value)});
        // The dictionary is added last, after the strings it refers to, and its index becomes the
        // top object.
        return list.write(list.dict(refs));
    }
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    // A negative indent means tabs, here one for each level.
    writer.setAutoFormattingIndent(-1);
    writer.writeStartDocument();
    writer.writeDTD(
        QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Vendor//DTD PLIST 1.0//EN\" \"PropertyList-1.0.dtd\">"));
    writer.writeStartElement(QStringLiteral("plist"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    writer.writeStartElement(QStringLiteral("dict"));
    for (const auto &[key, value] : entries) {
        writer.writeTextElement(QStringLiteral("key"), QString::fromUtf8(key));
        writer.writeTextElement(QStringLiteral("string"), QString::fromUtf8(value));
    }
    // Also closes the dict and plist elements that are still open.
    writer.writeEndDocument();
    return out;
}

// writeFile() makes the parent folders, so only the folder that has to stay empty needs makeDir().
// Existing files at these paths are overwritten, and other content under `root` is left in place.
void build(const QString &root)
{
    using Fixture::makeDir;
    using Fixture::writeFile;
    const QString x = root + "/Xcode/";
    writeFile(x + "iOS DeviceSupport/16.4 (20E247)/Symbols/dyld", 3000);
    writeFile(x + "iOS DeviceSupport/stray.txt", 10);
    writeFile(x + "watchOS DeviceSupport/9.1/Symbols/lib", 2000);
    makeDir(x + "tvOS DeviceSupport");
    writeFile(x + "DerivedData/Shop-abc/Build/out.o", 5000);
    writeFile(x + "DerivedData/Tiny-def/info.plist", 100);
    writeFile(x + "DerivedData/stray.log", 50);
    writeFile(x + "Archives/2023-05-01/A.xcarchive/app", 700);
    writeFile(x + "Archives/2023-05-01/B.xcarchive/app", 800);
    const QString previews = x + "UserData/Previews/Simulator Devices/";
    writeFile(previews + "C3D4/device.plist",
              plist({{"name", "Watch Big"}, {"runtime", "sim.runtime.watchOS-9-1"}}, true));
    writeFile(previews + "C3D4/data/blob", 400);

    const QString devices = root + "/CoreSimulator/Devices/";
    writeFile(devices + "A1B2/device.plist",
              plist({{"name", "Phone Twelve"}, {"runtime", "sim.runtime.iOS-16-4"}}, false));
    writeFile(devices + "A1B2/data/blob", 6000);
    writeFile(devices + "E5F6/data/blob", 300);
    writeFile(devices + "A7B8/device.plist", plist({{"name", "Pad"}, {"runtime", "Vendor-Runtime-2-0"}}, false));

    const QString dyld = root + "/CoreSimulator/Caches/dyld/";
    writeFile(dyld + "22E238/runtime.x/cache", 900);
    writeFile(dyld + "22E238/runtime.y/cache", 90);
    writeFile(dyld + "22E238/loose-file", 5);
    writeFile(dyld + "top-file", 5);
}

namespace {
// nftw passes no user data to its callback, so the total has to live outside it.
quint64 g_sum = 0;
int addSize(const char *, const struct stat *st, int, struct FTW *ftw)
{
    // Level 0 is the starting folder itself, which is not counted. Folders below it do count, with
    // their own entry size.
    if (ftw->level > 0)
        g_sum += quint64(st->st_size);
    return 0;
}
} // namespace

// A path that cannot be examined gives 0. A link gives the size of the link itself, even when it
// points to a folder.
quint64 referenceSize(const QString &path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    if (!S_ISDIR(st.st_mode))
        return quint64(st.st_size);
    // Cleared for each walk, or the total of an earlier call would be added in.
    g_sum = 0;
    ::nftw(QFile::encodeName(path).constData(), addSize, 64, FTW_PHYS);
    return g_sum;
}

} // namespace DeveloperFolder
