#pragma once

#include <QString>

#include <array>
#include <optional>

// The cleanup categories. Raw values equal the case names; the declaration
// order is the one the categories are documented in, not the scan order
// (that is AppData::categoryRoots).
enum class AnalysisGroup {
    archives,
    simulators,
    deviceSupport,
    iosDeviceSupport,
    watchOsDeviceSupport,
    derivedData,
    previews,
    coreSimulatorCaches,
};

inline constexpr std::array<AnalysisGroup, 8> allAnalysisGroups = {
    AnalysisGroup::archives,         AnalysisGroup::simulators,           AnalysisGroup::deviceSupport,
    AnalysisGroup::iosDeviceSupport, AnalysisGroup::watchOsDeviceSupport, AnalysisGroup::derivedData,
    AnalysisGroup::previews,         AnalysisGroup::coreSimulatorCaches,
};

struct TitleAndSummaryKey {
    QString title;      // shown verbatim, never translated
    QString summaryKey; // looked up in the string table
};

[[nodiscard]] QString rawValue(AnalysisGroup group);
// Exact, case-sensitive match of a raw value; anything else yields no value.
[[nodiscard]] std::optional<AnalysisGroup> analysisGroupFromRawValue(QStringView raw);
[[nodiscard]] TitleAndSummaryKey titleAndSummaryKey(AnalysisGroup group);
