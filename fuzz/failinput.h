#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

// Ends a fuzz run on a broken promise: what failed, then the input as hex
// bytes, which need not be printable.
[[noreturn]] inline void failWithInput(const char *what, std::string_view bytes)
{
    std::fprintf(stderr, "%s; input:", what);
    for (const char c : bytes)
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
    std::abort();
}
