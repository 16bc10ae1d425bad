/*
 * Words the errors for moving an item to the Trash and for putting it back. Both kinds hand a
 * finished sentence to describe(), which adds the code and a longer POSIX-style text, while
 * leftInTrashReason() only builds a reason that fits into such a sentence.
 */
#include "platform/trash.h"

#include "platform/systemerror.h"

#include <cerrno>

namespace {

TrashError describe(const QString &sentence, const QString &path, int code)
{
    TrashError error;
    error.description = sentence;
    error.code = code;
    // One arg() call with all three values fills the places in a single pass, so a path holding
    // "%1" is not itself expanded.
    error.fullDescription = QStringLiteral("Error Domain=POSIX Code=%1 \"%2\" UserInfo={path=%3}")
                                .arg(QString::number(code), error.description, path);
    return error;
}

} // namespace

TrashError trashError(const QString &path, int code, const QString &reason)
{
    return describe(
        QStringLiteral("The item \u201C%1\u201D couldn\u2019t be moved to the Trash: %2.").arg(path, reason), path,
        code);
}

QString leftInTrashReason(const QString &mismatch, int code, const QString &place)
{
    return QStringLiteral("%1; another object took its place just before the move and was moved to the Trash "
                          "instead, and it cannot be put back (%2): it is in the Trash as %3")
        .arg(mismatch,
             code == EEXIST ? QStringLiteral("something new stands at its place") : SystemError::englishText(code),
             place);
}

RestoreError restoreError(RestoreError::Kind kind, const QString &path, int code, const QString &reason)
{
    return RestoreError{
        kind,
        describe(
            QStringLiteral("The item \u201C%1\u201D couldn\u2019t be put back from the Trash: %2.").arg(path, reason),
            path, code)};
}
