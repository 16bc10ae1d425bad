#pragma once

#include "platform/uniquefd.h"

#include <QByteArray>

#include <expected>

// Opens a folder for acting on what is inside it (moving an entry out of it),
// reached from "/" one step at a time, each step opened relative to the one
// before and checked to be the folder that was looked at, so that no name is
// looked up twice and a folder swapped for a link half-way is noticed.
//
// A link on the way is followed only when it belongs to the running user or
// to the administrator: a link planted by another user (in a folder of
// theirs that the administrator's run goes through) could otherwise point
// the act at anything the running user may change.
namespace SafeResolve {

struct Failure {
    enum class Kind {
        system,       // a step failed with `code` (missing, no permission, not a folder, too many links)
        foreignLink,  // `path` is a link that belongs to another user
        changed,      // `path` was replaced while it was being reached
    };
    Kind kind = Kind::system;
    int code = 0;
    QByteArray path; // the step concerned, as far as it was reached
};

// `folder` is an absolute path; "." and ".." steps (in it or in links) are
// taken as the file system takes them. The descriptor can be used for
// fstatat, openat and renameat, not for reading.
[[nodiscard]] std::expected<UniqueFd, Failure> openFolder(const QByteArray &folder);

} // namespace SafeResolve
