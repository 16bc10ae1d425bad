#pragma once

#include "platform/fileidentity.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// One found folder or file of a category. A plain value, never changed after
// it is made; sorting and removal move or drop whole records.
struct AnalysisItem {
    QUuid id;
    QString path;
    QString displayName;
    quint64 totalSize = 0;
    QDateTime modifyDate;
    std::optional<QString> groupLabel;
    // Build folders only: the project the folder was built from, as its
    // info.plist names it, and whether that project is gone (no value when
    // that cannot be told).
    std::optional<QString> workspacePath;
    std::optional<bool> stale;
    // The object that was measured, by which a move to the Trash makes sure
    // it moves that very object; none when it could not be looked at (then
    // it is never moved).
    std::optional<FileIdentity> identity;
    // The developer folder of the run that found it: a move reaches the item
    // from there without following any link, so it never leaves that folder.
    QString developerFolder;
    // Whether the size and the date could be read. When not, totalSize holds
    // 0 and modifyDate the 1970 fallback, which the list shows, but neither
    // is true, and no filter selects such an item.
    bool sizeKnown = true;
    bool modifyDateKnown = true;

    // Builds a record with a fresh random identity.
    [[nodiscard]] static AnalysisItem make(QString path, QString displayName, quint64 totalSize, QDateTime modifyDate,
                                           std::optional<QString> groupLabel);

    friend bool operator==(const AnalysisItem &, const AnalysisItem &) = default;
};

// Every member is relocatable, so lists move items with memmove.
Q_DECLARE_TYPEINFO(AnalysisItem, Q_RELOCATABLE_TYPE);

// An entry of a category whose size could not be measured (an entry below
// it could not be read, or vanished meanwhile), and the reason in words.
struct UnmeasuredItem {
    QString path;
    QString error;

    friend bool operator==(const UnmeasuredItem &, const UnmeasuredItem &) = default;
};

// The items of one category that share a group label; the label is the
// group's identity.
struct AnalysisItemGroup {
    QString group;
    quint64 totalSize = 0;
    QList<AnalysisItem> items;

    [[nodiscard]] const QString &id() const { return group; }

    friend bool operator==(const AnalysisItemGroup &, const AnalysisItemGroup &) = default;
};
