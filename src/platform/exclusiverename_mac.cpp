/*
 * Renames on macOS through renameatx_np, where RENAME_EXCL refuses an existing target within the
 * call.
 */
#include "platform/exclusiverename.h"

#include <cerrno>
#include <cstdio>

int renameExclusive(int fromDir, const char *from, int toDir, const char *to)
{
    return ::renameatx_np(fromDir, from, toDir, to, RENAME_EXCL) == 0 ? 0 : errno;
}
