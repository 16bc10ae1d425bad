#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// A hook for tests into every move to the Trash: a test changes the item at
// a chosen moment of the move, so that races are shown by what happens, never
// by timing. Nothing in the program sets it.
namespace TrashTesting {

enum class Moment {
    // The entry was checked once against the object expected; its info
    // file is written next.
    beforeInfo,
    // The entry was checked last, after its info file was written: the next
    // step is the rename.
    beforeRename,
    // The entry is in the Trash's files/ under `trashedPath`, not yet
    // checked there.
    afterRename,
};

// `itemPath` is the path moved; `trashedPath` is empty before the rename.
using Hook = std::function<void(Moment moment, const QString &itemPath, const QString &trashedPath)>;

// Sets the hook (an empty one clears it). Moves run on the main thread, and
// so does the hook.
void setHook(Hook hook);

// Called by the Trash at each moment, with the paths' bytes.
void reach(Moment moment, const QByteArray &itemPath, const QByteArray &trashedPath = {});

} // namespace TrashTesting
