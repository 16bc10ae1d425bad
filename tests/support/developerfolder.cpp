#include "support/developerfolder.h"

#include "support/fixture.h"

#include <QFile>

#include <plist/plist.h>

#include <cstdlib>
#include <ftw.h>
#include <sys/stat.h>

namespace DeveloperFolder {

QByteArray plist(std::initializer_list<std::pair<const char *, const char *>> entries, bool binary)
{
    plist_t dict = plist_new_dict();
    for (const auto &[key, value] : entries)
        plist_dict_set_item(dict, key, plist_new_string(value));
    char *data = nullptr;
    uint32_t length = 0;
    if (binary)
        plist_to_bin(dict, &data, &length);
    else
        plist_to_xml(dict, &data, &length);
    QByteArray out(data, qsizetype(length));
    std::free(data);
    plist_free(dict);
    return out;
}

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
quint64 g_sum = 0;
int addSize(const char *, const struct stat *st, int, struct FTW *ftw)
{
    if (ftw->level > 0)
        g_sum += quint64(st->st_size);
    return 0;
}
} // namespace

quint64 referenceSize(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    if (!S_ISDIR(st.st_mode))
        return quint64(st.st_size);
    g_sum = 0;
    ::nftw(QFile::encodeName(path).constData(), addSize, 64, FTW_PHYS);
    return g_sum;
}

} // namespace DeveloperFolder
