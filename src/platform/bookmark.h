#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

// Why a bookmark could not be made or resolved.
struct BookmarkError {
    int code = 0;     // errno, or EINVAL for data that is no bookmark
    QString path;     // the folder concerned, empty when the data names none
    QString description;  // a readable sentence, shown to the user as it stands
};

struct ResolvedBookmark {
    QString path;
    // Another item now stands at the bookmarked path: the bookmark should be
    // made again for it.
    bool isStale = false;
};

// Bookmarks: opaque tokens that let a later run reach a chosen folder again.
// There is no sandbox grant on this platform, so a token names the folder by
// its path and records its identity (device and inode) to tell whether the
// same folder still stands there.
//
// The token is versioned CBOR; callers treat it as bytes.
//
// The access flow calls these through an instance so tests can substitute
// failures this platform never produces (access refused, a renewal that fails
// right after resolving).
class Bookmarks
{
public:
    virtual ~Bookmarks() = default;

    // The real implementation.
    [[nodiscard]] static const Bookmarks &system();

    // Fails when the item cannot be stat'ed (gone, not reachable).
    [[nodiscard]] virtual std::expected<QByteArray, BookmarkError> create(const QString &path) const;
    // Fails when the data is no bookmark this program can read or when
    // nothing stands at its path any more.
    [[nodiscard]] virtual std::expected<ResolvedBookmark, BookmarkError> resolve(const QByteArray &data) const;
    // Nothing to start without a sandbox: always true.
    [[nodiscard]] virtual bool startAccess(const QString &path) const;
};
