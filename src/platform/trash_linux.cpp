#include "platform/trash.h"

#include "platform/pathcodec.h"

// Kept out of every header: GLib's headers and Qt's keywords do not mix.
#include <gio/gio.h>

namespace {

// The system's error value written out in full, domain and code included.
QString fullDescriptionOf(const GError *error, const QString &path)
{
    return QStringLiteral("Error Domain=%1 Code=%2 \"%3\" UserInfo={path=%4}")
        .arg(QString::fromUtf8(g_quark_to_string(error->domain)))
        .arg(error->code)
        .arg(QString::fromUtf8(error->message), path);
}

} // namespace

std::expected<void, TrashError> moveToTrash(const QString &path)
{
    // Qt's own QFile::moveToTrash is not used here: with no ~/.local/share it
    // moves the item into the current folder and reports success.
    const QByteArray bytes = PathCodec::encode(path);
    GFile *file = g_file_new_for_path(bytes.constData());
    GError *error = nullptr;
    const gboolean moved = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (moved)
        return {};
    TrashError result;
    if (error) {
        result.description = QString::fromUtf8(error->message);
        result.fullDescription = fullDescriptionOf(error, path);
        g_error_free(error);
    } else {
        result.description = QStringLiteral("The item \"%1\" could not be moved to the Trash.").arg(path);
        result.fullDescription = QStringLiteral("Error Domain=g-io-error-quark Code=0 \"%1\" UserInfo={path=%2}")
                                     .arg(result.description, path);
    }
    return std::unexpected(std::move(result));
}
