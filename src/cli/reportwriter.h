#pragma once

#include "model/moveoutcome.h"
#include "model/selection.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class AppData;

// Writes the results of a finished run, as text for people or as one JSON object.
namespace ReportWriter {

// The version of the JSON output's layout. It goes up when a field goes
// away or changes its meaning; fields may be added without.
inline constexpr int kJsonSchemaVersion = 2;

// What a run printed besides the analysis: the items its filters selected
// (no value without a filter), and what --trash did: what was moved, what
// was left alone because it is no longer what was looked at, and what could
// not be moved, each with the reason.
struct Extras {
    std::optional<QList<Selection::Entry>> selection;
    std::optional<MoveOutcomes> trash;
};

// A plan applied: its file, what it was made for, and what became of its items.
struct AppliedPlan {
    QString file;
    QString developerFolder;
    QDateTime created;
    qsizetype itemsCount = 0;
    MoveOutcomes trash;
};

[[nodiscard]] QByteArray json(const AppliedPlan &applied);
[[nodiscard]] QByteArray text(const AppliedPlan &applied);

[[nodiscard]] QByteArray json(const AppData &data, const QString &developerFolder, const Extras &extras = {});
[[nodiscard]] QByteArray text(const AppData &data, const QString &developerFolder, const Extras &extras = {});

// One line for each entry that could not be measured and so has no item,
// naming it and the reason, for standard error beside the text report.
[[nodiscard]] QStringList unmeasuredLines(const AppData &data);

// A JSON string literal. Paths may hold lone surrogates that stand for bytes
// that are not UTF-8; they are written as \uXXXX escapes, so nothing is lost.
[[nodiscard]] QByteArray jsonString(const QString &value);
// Text safe to print on a terminal, and unambiguous: control characters,
// bytes that are not UTF-8, invisible and bidirectional formatting characters
// and line separators become backslash escapes (a backslash itself is
// doubled), so a folder name cannot move the cursor, change colours, reorder
// what follows or pass for another name.
[[nodiscard]] QString printable(const QString &value);

} // namespace ReportWriter
