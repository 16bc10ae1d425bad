/*
 * Maps each category to its raw name, title and summary key, and a raw name back to its category.
 * Both directions scan one constant table, so a new category needs a row there before any lookup
 * can serve it.
 */
#include "model/analysisgroup.h"

#include <QtGlobal>

namespace {

// The pointers refer to string literals, so nothing here is owned or freed. Readers decode them as
// Latin-1.
struct GroupInfo {
    AnalysisGroup group;
    const char *raw;
    const char *title;
    const char *summaryKey;
};

// The summary keys are listed for lupdate; the texts live in the string table.
constexpr GroupInfo kGroups[] = {
    {AnalysisGroup::archives, "archives", "Archives", QT_TRID_NOOP("analysis.archives.summary")},
    {AnalysisGroup::simulators, "simulators", "Simulators", QT_TRID_NOOP("analysis.simulators.summary")},
    {AnalysisGroup::deviceSupport, "deviceSupport", "Device Support",
     QT_TRID_NOOP("analysis.iOSDeviceSupport.summary")},
    {AnalysisGroup::iosDeviceSupport, "iosDeviceSupport", "iOS DeviceSupport",
     QT_TRID_NOOP("analysis.iOSDeviceSupport.summary")},
    {AnalysisGroup::watchOsDeviceSupport, "watchOsDeviceSupport", "watchOS DeviceSupport",
     QT_TRID_NOOP("analysis.watchOSDeviceSupport.summary")},
    {AnalysisGroup::derivedData, "derivedData", "DerivedData", QT_TRID_NOOP("analysis.derivedData.summary")},
    {AnalysisGroup::previews, "previews", "SwiftUI Previews", QT_TRID_NOOP("analysis.previews.summary")},
    {AnalysisGroup::coreSimulatorCaches, "coreSimulatorCaches", "Caches",
     QT_TRID_NOOP("analysis.simulatorCaches.summary")},
};

const GroupInfo &info(AnalysisGroup group)
{
    for (const auto &g : kGroups) {
        if (g.group == group)
            return g;
    }
    // Reached only when a category has no row, which is undefined behaviour rather than an error
    // result.
    Q_UNREACHABLE();
}

} // namespace

QString rawValue(AnalysisGroup group)
{
    return QString::fromLatin1(info(group).raw);
}

std::optional<AnalysisGroup> analysisGroupFromRawValue(QStringView raw)
{
    for (const auto &g : kGroups) {
        // "previews" matches its row, while "Previews" passes all eight and yields no value.
        if (raw == QLatin1StringView(g.raw))
            return g.group;
    }
    return std::nullopt;
}

TitleAndSummaryKey titleAndSummaryKey(AnalysisGroup group)
{
    const auto &g = info(group);
    // deviceSupport and iosDeviceSupport share one summary key, so the key cannot identify a
    // category.
    return {QString::fromLatin1(g.title), QString::fromLatin1(g.summaryKey)};
}
