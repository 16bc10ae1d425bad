#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <ctime>
#include <expected>
#include <optional>
#include <string_view>

// The Trash's work on bytes alone, with no file system behind it: the
// .trashinfo text, the names items get in a trash folder's files/, and how
// an item's path is taken apart. Kept apart so it can be tested and fuzzed
// on its own.
namespace TrashText {

// An item's info file is its name in files/ followed by this.
inline constexpr char kInfoSuffix[] = ".trashinfo";
inline constexpr qsizetype kInfoSuffixLength = sizeof kInfoSuffix - 1;

// folder + "/" + name, with one slash between them.
[[nodiscard]] QByteArray joined(const QByteArray &folder, const QByteArray &name);
// The folder part of an absolute path without trailing slashes ("/" for "/x").
[[nodiscard]] QByteArray folderOf(const QByteArray &path);

struct ItemPath {
    QByteArray folder; // absolute, without "." steps or repeated slashes
    QByteArray name;
    [[nodiscard]] QByteArray full() const { return joined(folder, name); }
};

// Splits an absolute path into its folder and name, or says why it will
// not: a relative path, a NUL byte or a ".." step is refused, since which
// item such a path names is not plain; so is "/" itself.
[[nodiscard]] std::expected<ItemPath, QString> splitItemPath(const QByteArray &bytes);

// A path recorded at a move, split at its last slash as it was joined
// there; none when it does not name an entry in a folder.
[[nodiscard]] std::optional<ItemPath> splitRecordedPath(const QByteArray &path);

// "YYYY-MM-DDThh:mm:ss" of a local time, as DeletionDate holds it.
[[nodiscard]] QByteArray deletionDate(const std::tm &local);

// The whole .trashinfo text. The path's bytes are percent-encoded as a URL
// path: unreserved characters and "/" stay, every other byte is escaped, so
// any name survives.
[[nodiscard]] QByteArray infoText(const QByteArray &path, const QByteArray &deletionDate);

// The path a .trashinfo text records, its escapes decoded: the one Path
// key of its "[Trash Info]" group, which must come first. None when the
// text has no such key, has it twice, or holds a broken escape or a NUL
// byte in it: such a record names no item plainly. Keys may have spaces
// around "=", lines may end in CR LF, and comment lines are skipped, as
// other Trash tools write them. Linear in the text's length.
[[nodiscard]] std::optional<QByteArray> recordedPath(QByteArrayView text);

// Whether `name` is one the top folder of a file system gives its trash
// folders: ".Trash" (shared by all users) or ".Trash-<uid>" (one user's);
// on macOS also ".Trashes".
[[nodiscard]] bool isTopDirectoryTrashName(std::string_view name);

// The byte length of the longest start of `name` of at most `limit` bytes
// that does not end inside a UTF-8 sequence (bytes that are not UTF-8 are
// cut anywhere).
[[nodiscard]] qsizetype utf8Prefix(const QByteArray &name, qsizetype limit);

// The name in files/ for the `attempt`th try: the item's own name, then
// with ".2", ".3"… before its extension, shortened to at most `limit` bytes.
[[nodiscard]] QByteArray trashName(const QByteArray &name, int attempt, qsizetype limit);

} // namespace TrashText
