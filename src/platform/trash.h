#pragma once

#include <QString>

#include <expected>

// Why an item could not be moved to the Trash.
struct TrashError {
    // The reason in one readable sentence, as the system words it.
    QString description;
    // Everything known about it: error domain, code, the sentence and the path.
    QString fullDescription;
};

// Moves the file or folder at `path` into the current user's Trash, the way
// the desktop does it, so that it can be put back from there. Synchronous.
// On failure the item is left where it was.
//
// Linux: the freedesktop.org Trash, done in trash_linux.cpp ($XDG_DATA_HOME/Trash,
// or the top-directory trash of the item's own file system; the .trashinfo is
// written and flushed before the item moves).
// macOS: the system Trash.
[[nodiscard]] std::expected<void, TrashError> moveToTrash(const QString &path);
