#pragma once

#include <QByteArray>
#include <QString>

class AppData;

// Writes the results of a finished run, as text for people or as one JSON object.
namespace ReportWriter {

[[nodiscard]] QByteArray json(const AppData &data, const QString &developerFolder);
[[nodiscard]] QByteArray text(const AppData &data, const QString &developerFolder);

// A JSON string literal. Paths may hold lone surrogates that stand for bytes
// that are not UTF-8; they are written as \uXXXX escapes, so nothing is lost.
[[nodiscard]] QByteArray jsonString(const QString &value);
// Text safe to print on a terminal, and unambiguous: control characters,
// bytes that are not UTF-8, invisible and bidirectional formatting characters
// and line separators become backslash escapes (a backslash itself is
// doubled), so a folder name cannot move the cursor, change colours, reorder
// what follows or pass for another name.
[[nodiscard]] QString printable(const QString &value);

} // namespace ReportWriter
