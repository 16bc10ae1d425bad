#pragma once

#include <QByteArray>

#include <expected>

// Why a folder that was there before (a trash folder an item went into)
// cannot be found at its path now.
namespace MissingFolder {

enum class Why {
    // Removed, or something else stands there: the volume it was on is
    // mounted, so what was in it is gone with it.
    removed,
    // The volume it was on is not mounted there now; it may come back.
    volumeAway,
};

// Walks up from `path` to the nearest folder that exists (links followed,
// as the path was opened): on `device`, the folder's volume is there and
// the folder was removed; on another device, its volume is away. An error
// other than a missing step (no permission, say) is its errno: then
// nothing can be told.
[[nodiscard]] std::expected<Why, int> why(const QByteArray &path, quint64 device);

} // namespace MissingFolder
