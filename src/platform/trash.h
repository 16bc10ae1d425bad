#pragma once

#include "platform/fileidentity.h"

#include <QString>

#include <expected>

// Why an item could not be moved to the Trash.
struct TrashError {
    // The reason in one readable sentence, as the system words it.
    QString description;
    // Everything known about it: error domain, code, the sentence and the path.
    QString fullDescription;
};

// "The item “path” couldn’t be moved to the Trash: reason." with the POSIX
// error `code` in the full description.
[[nodiscard]] TrashError trashError(const QString &path, int code, const QString &reason);

// Moves the file or folder at `path` into the current user's Trash, the way
// the desktop does it, so that it can be put back from there. Synchronous.
// On failure the item is left where it was.
//
// Only the object `expected` names is moved, and only from within the
// folder `within` (the developer folder): the item's folder is reached from
// "/" one step at a time (SafeResolve), with no link at all below `within`,
// and when the entry there is no longer that object (replaced, or its folder
// exchanged since it was looked at) nothing is moved and the reason says it
// changed.
//
// Linux: the freedesktop.org Trash, done in trash_linux.cpp ($XDG_DATA_HOME/Trash,
// or the top-directory trash of the item's own file system; the .trashinfo is
// written and flushed before the item moves).
// macOS: the system Trash.
[[nodiscard]] std::expected<void, TrashError> moveToTrash(const QString &path, const FileIdentity &expected,
                                                         const QString &within);
