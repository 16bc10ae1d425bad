#pragma once

#include "platform/fileidentity.h"

#include <QString>

#include <expected>
#include <optional>

// Why an item could not be moved to the Trash.
struct TrashError {
    // The reason in one readable sentence, as the system words it.
    QString description;
    // Everything known about it: error domain, code, the sentence and the path.
    QString fullDescription;
    // The POSIX error: ESTALE when the entry is no longer the object that
    // was looked at (or planned), ENOENT when it is gone.
    int code = 0;
};

// "The item “path” couldn’t be moved to the Trash: reason." with the POSIX
// error `code` in the full description.
[[nodiscard]] TrashError trashError(const QString &path, int code, const QString &reason);

// The reason when another object took the item's place just before the
// move, went to the Trash instead and could not be put back (`code`, EEXIST
// when its place was taken once more): `mismatch` first, then where that
// object now is (`place`, quoted already).
[[nodiscard]] QString leftInTrashReason(const QString &mismatch, int code, const QString &place);

// Where a moved item went: enough to put it back.
struct TrashedItem {
    QString originalPath;   // where it was, as given to moveToTrash
    QString trashedPath;    // where it is now: <trash>/files/<entry> on Linux, the resulting path on macOS
    QString infoPath;       // Linux: its <trash>/info/<entry>.trashinfo; empty on macOS
    FileIdentity identity;  // the object moved (a rename keeps it)
    QString within;         // the developer folder it was moved from
    // The folders it went into (files/ and info/ on Linux; on macOS the
    // folder of trashedPath, and no info folder), as they were at the move:
    // a trash emptied and made anew since holds none of what was moved.
    FileIdentity filesFolder;
    FileIdentity infoFolder;
    // Linux: the path its .trashinfo records (absolute for the home trash,
    // from the top directory for another file system's trash); empty on macOS.
    QString recordedPath;

    friend bool operator==(const TrashedItem &, const TrashedItem &) = default;
};

// Moves the file or folder at `path` into the current user's Trash, the way
// the desktop does it, so that it can be put back from there. Synchronous.
// On failure the item is left where it was.
//
// Only the object `expected` names is moved, and only from within the
// folder `within` (the developer folder): the item's folder is reached from
// "/" one step at a time (SafeResolve), with no link at all below `within`,
// and when the entry there is no longer that object (replaced, or its folder
// exchanged since it was looked at) nothing is moved and the reason says it
// changed. With `expectedModifyMSecs`, the entry's own modification time
// (FileTime::modifyMSecsOf) must also still be that, or nothing is moved and
// the reason says it was modified since: a move planned earlier takes only
// what was planned.
//
// Linux: the freedesktop.org Trash, done in trash_linux.cpp ($XDG_DATA_HOME/Trash,
// or the top-directory trash of the item's own file system; the .trashinfo is
// written and flushed before the item moves).
// macOS: the system Trash, by QFile::moveToTrash in trash_portable.cpp, which
// the portable flavour of the build (BRUSHWICK_PORTABLE) uses on Linux too.
[[nodiscard]] std::expected<TrashedItem, TrashError>
moveToTrash(const QString &path, const FileIdentity &expected, const QString &within,
            std::optional<qint64> expectedModifyMSecs = std::nullopt);

// Why a put-back failed.
struct RestoreError {
    enum class Kind {
        taken, // something stands at the original path
        gone,        // the entry is no longer in the Trash (or is another object now)
        unreachable, // the trash folder's volume is not there now; it may come back
        other,
    };
    Kind kind = Kind::other;
    // "The item “path” couldn’t be put back from the Trash: reason." and the
    // full description with the code, as trashError() words them.
    TrashError error;
};

[[nodiscard]] RestoreError restoreError(RestoreError::Kind kind, const QString &path, int code, const QString &reason);

// Puts a moved item back at its original path. On any failure nothing
// changes: nothing is ever replaced there, and only the very object that was
// moved comes back, into its folder reached the way the move reached it (no
// link below `within`). On Linux its .trashinfo goes once the item is back;
// when the info folder was made anew since, nothing is written into it and
// only the item's own record there, if any, goes.
//
// Kind::gone means the item itself is not in the Trash (emptied, or another
// object in its place, or the trash folder removed or replaced while its
// volume is mounted); Kind::unreachable that the trash folder's volume is
// not mounted now, so the same put-back may work once it is back.
[[nodiscard]] std::expected<void, RestoreError> restoreFromTrash(const TrashedItem &item);
