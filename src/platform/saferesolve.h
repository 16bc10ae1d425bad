#pragma once

#include "platform/uniquefd.h"

#include <QByteArray>
#include <QByteArrayList>

#include <expected>
#include <optional>

// Opens a folder for acting on what is inside it (moving an entry out of it),
// reached from "/" one step at a time, each step opened relative to the one
// before and checked to be the folder that was looked at, so that no name is
// looked up twice and a folder swapped for a link half-way is noticed.
//
// The way splits at an anchor, the folder the act is confined to (the
// developer folder). Up to the anchor a link is followed only when it
// belongs to the running user or to the administrator: a link planted by
// another user (in a folder of theirs that the administrator's run goes
// through) could otherwise point the act at anything the running user may
// change. Below the anchor no link is followed at all: a folder swapped for
// a link there, even for a moment, would lead the act out of the anchor.
namespace SafeResolve {

struct Failure {
    enum class Kind {
        system,       // a step failed with `code` (missing, no permission, not a folder, too many links)
        foreignLink,  // `path` is a link that belongs to another user
        linkBelow,    // `path`, below the anchor, is a link
        changed,      // `path` was replaced while it was being reached
    };
    Kind kind = Kind::system;
    int code = 0;
    QByteArray path; // the step concerned, as far as it was reached
};

// The steps from the absolute path `anchor` down to `folder` (both taken
// with empty and "." steps left out); none when `folder` does not lie in
// `anchor` or `anchor` is not absolute.
[[nodiscard]] std::optional<QByteArrayList> stepsBelow(const QByteArray &anchor, const QByteArray &folder);

// Opens `anchor` (an absolute path; "." and ".." steps, in it or in links
// on the way, are taken as the file system takes them), then each of
// `below` in turn, none of which may be a link, "." or "..". The descriptor
// can be used for fstatat, openat and renameat, not for reading.
[[nodiscard]] std::expected<UniqueFd, Failure> openFolder(const QByteArray &anchor, const QByteArrayList &below = {});

} // namespace SafeResolve
