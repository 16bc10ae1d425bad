/*
 * Maps each category to its folder below the developer folder and tests whether a relative path
 * stands where that category's items do. isItemPath strips the prefix that categoryFolder gives,
 * then checks that what remains has the depth the category calls for. It is all text comparison:
 * nothing here looks at the disk.
 */
#include "model/itemplaces.h"

#include <optional>

namespace ItemPlaces {

namespace {

// A single name: not empty, no "/", not "." or "..".
bool isName(QStringView name)
{
    return !name.isEmpty() && !name.contains(u'/') && name != u"." && name != u"..";
}

// The rest of `path` after `prefix`, when it starts so.
std::optional<QStringView> after(QStringView path, QStringView prefix)
{
    // The prefixes passed in end in "/", so "Xcode/DerivedDataOld/x" does not count as lying below
    // "Xcode/DerivedData/".
    if (!path.startsWith(prefix))
        return std::nullopt;
    // The result is a view into the characters of `path`, not of `prefix`, so a temporary prefix
    // is fine.
    return path.sliced(prefix.size());
}

} // namespace

QString categoryFolder(AnalysisGroup category)
{
    switch (category) {
    case AnalysisGroup::deviceSupport:
        return QStringLiteral("Xcode/");
    case AnalysisGroup::simulators:
        return QStringLiteral("CoreSimulator/Devices/");
    case AnalysisGroup::previews:
        return QStringLiteral("Xcode/UserData/Previews/Simulator Devices/");
    case AnalysisGroup::derivedData:
        return QStringLiteral("Xcode/DerivedData/");
    case AnalysisGroup::archives:
        return QStringLiteral("Xcode/Archives/");
    case AnalysisGroup::coreSimulatorCaches:
        return QStringLiteral("CoreSimulator/Caches/dyld/");
    case AnalysisGroup::iosDeviceSupport:
    case AnalysisGroup::watchOsDeviceSupport:
        break;
    }
    return {};
}

const QStringList &deviceSupportPlatformFolders()
{
    static const QStringList names = {
        QStringLiteral("iOS DeviceSupport"),
        QStringLiteral("watchOS DeviceSupport"),
        QStringLiteral("tvOS DeviceSupport"),
        QStringLiteral("macOS DeviceSupport"),
    };
    return names;
}

bool isItemPath(AnalysisGroup category, QStringView relative)
{
    const QString folder = categoryFolder(category);
    // An empty prefix would match every path, and a bare name such as "foo" would then pass the
    // default case below.
    if (folder.isEmpty())
        return false;
    const auto below = after(relative, folder);
    if (!below)
        return false;
    switch (category) {
    case AnalysisGroup::deviceSupport:
        for (const QString &platform : deviceSupportPlatformFolders()) {
            if (const auto name = after(*below, QString(platform + QLatin1Char('/'))))
                return isName(*name);
        }
        return false;
    case AnalysisGroup::coreSimulatorCaches: {
        const qsizetype slash = below->indexOf(u'/');
        // `slash > 0` refuses both a missing slash (-1) and an empty first name (0). "a/b" passes;
        // "a/b/c" fails because its second part, "b/c", still holds a "/".
        return slash > 0 && isName(below->first(slash)) && isName(below->sliced(slash + 1));
    }
    default:
        return isName(*below);
    }
}

} // namespace ItemPlaces
