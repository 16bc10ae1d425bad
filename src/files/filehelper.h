#pragma once

#include "files/fserror.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

class AppData;
class Defaults;

// The program's file-system operations. Stateless apart from the dialogs
// used by the developer-folder access; one shared instance.
//
// Paths are QStrings in the program and bytes at the system calls
// (PathCodec), so names that are not valid UTF-8 survive the round trip.
class FileHelper
{
public:
    [[nodiscard]] static FileHelper &shared();

    // Child path: parent + name when parent ends with "/", else parent + "/" + name.
    [[nodiscard]] static QString joinPath(const QString &parent, const QString &name);

    // True when path/Xcode exists and is a folder (a final link is followed).
    [[nodiscard]] bool isDeveloperFolder(const QString &path) const;
    // Full paths of the entries directly inside `path`, in the system's order,
    // without ".DS_Store"; only folders (links to folders included) when
    // `directoriesOnly`.
    [[nodiscard]] std::expected<QStringList, FsError> listFolder(const QString &path, bool directoriesOnly) const;
    // Sum of st_size of every item below a folder (links not followed, hard
    // links counted every time), or the size of a single file or link.
    // A missing or unlistable folder measures 0; an item below it whose
    // attributes cannot be read fails the whole measurement.
    [[nodiscard]] std::expected<quint64, FsError> folderSize(const QString &path) const;
    [[nodiscard]] std::expected<QDateTime, FsError> itemModifyDate(const QString &path) const;

    // --- Developer-folder access (bookmarks, folder chooser, alerts) ---
    // Declared by the access layer below.

private:
    FileHelper() = default;
};
