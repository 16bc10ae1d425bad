#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

// The plan file on disk, named by the user: read whole and bounded, and
// written so that a reader never sees half of it.
namespace PlanFile {

// The bytes of the regular file `path`, at most `limit` of them; the error
// ends a sentence that starts with the file's name ("cannot be read (...)",
// "is not a file", "is larger than ...").
[[nodiscard]] std::expected<QByteArray, QString> read(const QString &path, qsizetype limit);

// Writes `bytes` to `path` through a new file beside it that then takes its
// place, readable by the user only (a plan lists what the user keeps). The
// error ends a sentence that starts with the file's name.
[[nodiscard]] std::expected<void, QString> write(const QString &path, const QByteArray &bytes);

} // namespace PlanFile
