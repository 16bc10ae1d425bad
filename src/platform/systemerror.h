#pragma once

#include <QString>

// The reason an errno value gives, in words. In the platform layer so that
// every layer above (and the platform's own Trash and bookmarks) words a
// failure the same way.
namespace SystemError {

// The reason in the program's language: the string table's text for the
// reasons the program meets ("error.reason.*"), English when no table is
// installed, the C library's wording for any other.
[[nodiscard]] QString reasonText(int code);
// The C library's English wording, for diagnostics.
[[nodiscard]] QString englishText(int code);

} // namespace SystemError
