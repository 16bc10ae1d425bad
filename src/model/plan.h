#pragma once

#include "model/analysisgroup.h"
#include "model/analysisitem.h"
#include "platform/fileidentity.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <expected>
#include <optional>

// A plan: the items a report selected, written to a file instead of being
// moved, so that a later run moves exactly those, each only if it is still
// the object that was measured, without analysing again.
//
// The file is one JSON object (the manual page's PLAN FILES shows one):
// "format" "brushwick-plan", "version" 1, "created" and each item's "date"
// as UTC with milliseconds (2026-12-18T01:02:03.456Z), "developerFolder",
// and "items", each with "path", "category" (its raw value), "size" (a whole
// number of bytes), and "device" and "inode" as decimal strings (a JSON
// number would lose them above 2^53). A path is the program's string of it:
// a byte that is not UTF-8 is the lone surrogate the path codec makes of it,
// written as a \u escape, which the reader takes back as that code unit, so
// the bytes survive exactly. Fields the reader does not know are ignored, so
// that a later minor addition does not make a plan unreadable; anything that
// changes what the known ones mean takes a new version.
namespace Plan {

inline constexpr int kVersion = 1;
// Refused before parsing: far beyond what a developer folder holds.
inline constexpr qsizetype kMaxBytes = qsizetype(16) * 1024 * 1024;
inline constexpr qsizetype kMaxEntries = 100'000;
// How far in the future a plan's date may be, for clocks that differ a little.
inline constexpr std::chrono::seconds kFutureTolerance{60};

struct Entry {
    QString path;
    AnalysisGroup category = AnalysisGroup::archives;
    quint64 size = 0;
    QDateTime modifyDate; // the item's own modification time, in milliseconds
    FileIdentity identity;

    friend bool operator==(const Entry &, const Entry &) = default;
};

struct Document {
    QString developerFolder; // as the items' run had it (AnalysisItem::developerFolder)
    QDateTime created;
    QList<Entry> entries;

    friend bool operator==(const Document &, const Document &) = default;
};

// The entry of `item` of `category`; none when the item could not be looked
// at (no identity) or its size or date is unknown: such an item is never moved.
[[nodiscard]] std::optional<Entry> entryFor(AnalysisGroup category, const AnalysisItem &item);

// The item a move needs (path, identity, size, date, the developer folder it
// is confined to), named after the last component of its path.
[[nodiscard]] AnalysisItem itemFor(const Entry &entry, const QString &developerFolder);

// The file's bytes. Writing what read() gave gives bytes that read back the
// same; dates must be valid and within the years 1 to 9999.
[[nodiscard]] QByteArray write(const Document &plan);

// The file's bytes for `plan`, or why it can be no plan: more than
// kMaxEntries items or kMaxBytes bytes, or anything read() would refuse (an
// item not where its category's items are listed, say). So a plan written is
// a plan that --apply takes. The reason is a phrase that follows "the plan is
// not written: ".
[[nodiscard]] std::expected<QByteArray, QString> encode(const Document &plan);

// The plan in `bytes`, or why they are none: not JSON, another format or
// version, a missing or mistyped field, a path that is not inside the
// developer folder or that names it, or that is not exactly where the
// items of its category are listed (ItemPlaces), an entry that is there
// twice (by path or identity), more than kMaxBytes or kMaxEntries, or a plan
// whose written form would be larger than kMaxBytes. The reason is a phrase
// that follows the file's name ("... is no plan that can be used: <reason>").
[[nodiscard]] std::expected<Document, QString> read(const QByteArray &bytes);

// Whether `plan` may be applied `now` to `developerFolder`: made for that
// folder (compared as written, trailing slashes aside: no file system
// lookups), no longer than `maxAge` ago, and not later than kFutureTolerance
// after `now`.
[[nodiscard]] std::expected<void, QString> checkApplicable(const Document &plan, const QDateTime &now,
                                                           std::chrono::seconds maxAge, const QString &developerFolder);

} // namespace Plan
