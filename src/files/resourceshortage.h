#pragma once

#include <cerrno>

// Failures that say nothing about the item at hand but about the process or
// the system: out of descriptors or memory. A result that fails with one of
// these is not an answer about the item, so it must not pass silently for one.
[[nodiscard]] inline bool isResourceShortage(int code)
{
    return code == EMFILE || code == ENFILE || code == ENOMEM;
}
