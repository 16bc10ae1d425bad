#pragma once

// Which trash folder an item may go to, and the checks that make it one we
// may use: the home trash when the item is on its file system, else the
// top-directory trash of the item's own file system, each only when it is a
// real folder of ours (links, owners, sticky bits, the mount table).
// Private to the Trash (trash_linux.cpp).

#include "platform/fileidentity.h"
#include "platform/trashtext.h"
#include "platform/uniquefd.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

#include <sys/types.h>

namespace TrashFolders {

// Why one step failed: the errno, and the reason in words.
struct Failure {
    int code = 0;
    QString reason;
};

// The C library's wording of `code`, English like the rest of the sentence.
[[nodiscard]] Failure systemFailure(int code);
// “path”, for a reason.
[[nodiscard]] QString quoted(const QByteArray &path);
[[nodiscard]] Failure cannotReach(const QByteArray &folder, int code);

// A trash folder ready for use: its files/ and info/ folders, open.
struct TrashFolder {
    QByteArray location; // for messages
    QByteArray topDir;   // empty for the home trash, whose info holds absolute paths
    UniqueFd files;
    UniqueFd info;
};

// The trash an item goes to, and the path its info file records for it.
struct ChosenTrash {
    TrashFolder folder;
    QByteArray infoPath;
};

// The trash for `item`, whose folder is on `device`: the home trash when it
// is on that file system (made if missing), else the top-directory trash of
// the item's own file system. Never one on another file system: an item is
// never copied.
[[nodiscard]] std::expected<ChosenTrash, Failure> trashFor(const TrashText::ItemPath &item, dev_t device);

// Why `item`, in the folder open as `itemFolder`, may not go into `trash`:
// it is that trash folder, holds it (the shared .Trash of a mount, a folder
// above the home trash) or lies in it. A folder cannot be moved into
// itself, and a trash folder moved would take what is in it along. None
// when it is none of these.
[[nodiscard]] std::optional<Failure> refusedAsTrash(const TrashFolder &trash, int itemFolder, const FileIdentity &item);

} // namespace TrashFolders
