#pragma once

#include "files/fserror.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <expected>

struct stat;

// The program's file-system operations, stateless: no instance to set up.
// Asking the user for the developer folder is DeveloperFolderAccess's, in
// the model.
//
// Paths are QStrings in the program and bytes at the system calls
// (PathCodec), so names that are not valid UTF-8 survive the round trip.
namespace FileHelper {

// Child path: parent + name when parent ends with "/", else parent + "/" + name.
[[nodiscard]] QString joinPath(const QString &parent, const QString &name);

// True when path/Xcode exists and is a folder (a final link is followed).
[[nodiscard]] bool isDeveloperFolder(const QString &path);
// Full paths of the entries directly inside `path`, in the system's order,
// without ".DS_Store", and without the trash folders of its file system
// (".Trash", ".Trash-<uid>") when `path` is the top of one; only folders
// (links to folders included) when `directoriesOnly`.
[[nodiscard]] std::expected<QStringList, FsError> listFolder(const QString &path, bool directoriesOnly);
// Sum of st_size of every item below a folder (links not followed, hard
// links counted every time), or the size of a single file or link.
// A missing or unlistable folder measures 0; an item below it whose
// attributes cannot be read fails the whole measurement, and so does
// running out of descriptors or memory (after waiting for descriptors).
[[nodiscard]] std::expected<quint64, FsError> folderSize(const QString &path);
// The item's own modification time (a final link is not followed).
[[nodiscard]] std::expected<QDateTime, FsError> itemModifyDate(const QString &path);
// The modification time in attributes read with lstat or fstat, as
// itemModifyDate gives it: FileTime::modifyMSecsOf, the time a planned move
// to the Trash is checked against.
[[nodiscard]] QDateTime modifyDateOf(const struct stat &attributes);

// The real user's developer folder, ending with "/": the home folder, cut
// before the first "/Library/Containers/" (a sandbox container lies below
// the real home), followed by "/Library/Developer/".
[[nodiscard]] QString defaultDeveloperFolder();
[[nodiscard]] QString defaultDeveloperFolder(const QString &homePath);
// The user-defaults key of a folder's bookmark: "bm2:" + the path exactly
// as given (a trailing "/" makes another key).
[[nodiscard]] QString bookmarkKey(const QString &path);
// The defaults key of the folder last chosen in the chooser, where it opens next time.
[[nodiscard]] QString lastChosenFolderKey();

} // namespace FileHelper
