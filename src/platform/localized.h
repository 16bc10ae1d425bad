#pragma once

#include <QLocale>
#include <QString>

// The text of one key of the program's string table (id-based Qt Linguist
// translations). A key without a text yields the key itself; the empty key
// yields the empty text.
[[nodiscard]] QString localized(const QString &key);

// The text of a key that takes one argument, such as "Selected %@" with a
// path. Tables write the argument as "%1"; a key without a text shows itself
// with its "%@" replaced. The argument is inserted as it stands (a "%1" inside
// it stays).
[[nodiscard]] QString localized(const QString &key, const QString &argument);

// The key's text, or `english` when no table has one: for texts that code
// without a table installed (the headless report, tests) shows as well.
[[nodiscard]] QString localizedOr(const char *key, const char *english);

// Installs the string table for `locale` into the running QCoreApplication,
// replacing the one installed before. A locale without a table of its own
// gets the English one, so keys never show through. Returns the language of
// the table installed ("de", "en"), or an empty string when none could be
// loaded. Qt's own table for that language (standard button and dialog
// labels) is installed with it when Qt's translations are present.
QString installTranslations(const QLocale &locale = QLocale::system());
