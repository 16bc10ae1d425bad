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
// Linux: GIO (freedesktop Trash: $XDG_DATA_HOME/Trash, or the top-directory
// trash of another file system, with a .trashinfo naming the original path).
// macOS: the system Trash.
[[nodiscard]] std::expected<void, TrashError> moveToTrash(const QString &path);
