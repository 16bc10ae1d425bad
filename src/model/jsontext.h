#pragma once

#include <QByteArray>
#include <QString>

// JSON text as the program writes it, for the report and for plan files.
namespace JsonText {

// A JSON string literal. Paths may hold lone surrogates that stand for bytes
// that are not UTF-8; they are written as \uXXXX escapes, which Qt's JSON
// reader takes back as those very code units, so nothing is lost.
[[nodiscard]] QByteArray string(const QString &value);

} // namespace JsonText
