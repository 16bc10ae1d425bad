/*
 * Turns a folder path into a CBOR token and back. create() stats the folder and stores a version,
 * the path and the folder's identity; resolve() checks the token's fields, stats the stored path
 * again and compares the two identities. Failures come back as BookmarkError values. A differing
 * identity is no failure: the path is still returned, so callers must look at isStale.
 */
#include "platform/bookmark.h"

#include "platform/localized.h"
#include "platform/pathcodec.h"
#include "platform/systemerror.h"

#include <QCborMap>
#include <QCborValue>

#include <sys/stat.h>

#include <cerrno>

namespace {

// Token layout. Bump kVersion whenever the fields change; older programs then
// refuse the token readably instead of misreading it.
constexpr qint64 kVersion = 1;
// These names are part of the stored token: with another version key, existing tokens are no
// longer recognised as bookmarks, and with another field key they count as incomplete.
const QString kVersionKey = QStringLiteral("brushwick-bookmark");
const QString kPathKey = QStringLiteral("path");
const QString kDeviceKey = QStringLiteral("dev");
const QString kInodeKey = QStringLiteral("ino");

// An inode number is unique only within its device, so both must match.
struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const Identity &, const Identity &) = default;
};

// stat() follows a final link: a chosen link to a folder names that folder.
std::expected<Identity, int> identityOf(const QString &path)
{
    struct stat st;
    if (::stat(PathCodec::encode(path).constData(), &st) != 0)
        return std::unexpected(errno);
    return Identity{quint64(st.st_dev), quint64(st.st_ino)};
}

// The reason lands inside a sentence that ends with its own full stop, so it must be a clause
// without one. The path stays empty.
BookmarkError invalidData(const QString &reason)
{
    return BookmarkError{
        EINVAL,
        {},
        localizedOr(QT_TRID_NOOP("bookmark.unusable"), "The stored bookmark cannot be used: %1.").arg(reason)};
}

} // namespace

const Bookmarks &Bookmarks::system()
{
    static const Bookmarks instance;
    return instance;
}

std::expected<QByteArray, BookmarkError> Bookmarks::create(const QString &path) const
{
    const auto identity = identityOf(path);
    if (!identity) {
        return std::unexpected(BookmarkError{identity.error(), path,
                                             QStringLiteral("A bookmark for the folder “%1” cannot be made: %2.")
                                                 .arg(path, qt_error_string(identity.error()))});
    }
    QCborMap map;
    map.insert(kVersionKey, kVersion);
    // Bytes, not text: a name that is not UTF-8 must come back unchanged.
    map.insert(kPathKey, PathCodec::encode(path));
    // CBOR integers are signed 64-bit in Qt. A value above that range is stored as negative, and
    // the cast back in resolve() restores it: 2^64-1 is kept as -1.
    map.insert(kDeviceKey, qint64(identity->device));
    map.insert(kInodeKey, qint64(identity->inode));
    return map.toCborValue().toCbor();
}

std::expected<ResolvedBookmark, BookmarkError> Bookmarks::resolve(const QByteArray &data) const
{
    QCborParserError parseError;
    const QCborValue value = QCborValue::fromCbor(data, &parseError);
    if (parseError.error != QCborError::NoError || !value.isMap())
        return std::unexpected(
            invalidData(localizedOr(QT_TRID_NOOP("bookmark.not_a_bookmark"), "it is not a bookmark")));
    const QCborMap map = value.toMap();
    // Checked before the other fields, so that a token with another layout is reported as another
    // version, not as incomplete.
    const QCborValue version = map.value(kVersionKey);
    if (!version.isInteger())
        return std::unexpected(
            invalidData(localizedOr(QT_TRID_NOOP("bookmark.not_a_bookmark"), "it is not a bookmark")));
    if (version.toInteger() != kVersion)
        return std::unexpected(invalidData(
            localizedOr(QT_TRID_NOOP("bookmark.other_version"), "it was made by another version of Brushwick")));
    const QCborValue pathBytes = map.value(kPathKey);
    const QCborValue device = map.value(kDeviceKey);
    const QCborValue inode = map.value(kInodeKey);
    // A missing key gives an undefined value, which fails these type checks; otherwise it would
    // read as 0 and pass for a changed identity.
    if (!pathBytes.isByteArray() || pathBytes.toByteArray().isEmpty() || !device.isInteger() || !inode.isInteger())
        return std::unexpected(invalidData(localizedOr(QT_TRID_NOOP("bookmark.incomplete"), "it is incomplete")));

    const QString path = PathCodec::decode(pathBytes.toByteArray());
    const auto current = identityOf(path);
    if (!current) {
        // ENOTDIR means that a parent in the path is no longer a folder, so the folder is gone
        // too. Other errors leave open whether it exists.
        const QString reason =
            current.error() == ENOENT || current.error() == ENOTDIR
                ? localizedOr(QT_TRID_NOOP("bookmark.folder_gone"), "The folder \u201C%1\u201D no longer exists.")
                      .arg(path)
                : localizedOr(QT_TRID_NOOP("bookmark.folder_unreachable"),
                              "The folder \u201C%1\u201D cannot be reached: %2.")
                      .arg(path, SystemError::reasonText(current.error()));
        return std::unexpected(BookmarkError{current.error(), path, reason});
    }
    const Identity recorded{quint64(device.toInteger()), quint64(inode.toInteger())};
    // Recorded as device 5, inode 10 and now found with inode 11, the path resolves as stale. A
    // moved folder is not followed.
    return ResolvedBookmark{path, *current != recorded};
}

bool Bookmarks::startAccess(const QString &) const
{
    return true;
}
