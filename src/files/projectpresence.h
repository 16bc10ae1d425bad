#pragma once

#include <QString>

#include <optional>

// Whether the project a build folder was made from has been deleted. A
// missing path alone does not say so: the project may lie on a volume that
// is not mounted, on a network share, or on another machine whose folder was
// copied here. Only a project missing from a place that is itself present
// and in use counts as deleted. Stateless; safe on any thread.
namespace ProjectPresence {

// For an absolute path (".", ".." and repeated "/" are resolved as text
// first):
// - false when it exists (links followed);
// - true when it does not, and the nearest folder above it that does exist
//   (reached through links as the system would) is an ordinary folder that
//   holds something, is not the root or a mount point, and is not a folder
//   whose entries are volumes (/Volumes, /media, /media/<user>, /run/media,
//   /run/media/<user>, /mnt, /net);
// - no value otherwise: a relative path, an error other than "no such
//   file", a file or too many links on the way, or any other nearest folder.
[[nodiscard]] std::optional<bool> isDeleted(const QString &path);

} // namespace ProjectPresence
