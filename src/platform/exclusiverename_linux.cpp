/*
 * Renames on Linux through renameat2, where RENAME_NOREPLACE makes target check and rename one
 * atomic step.
 */
#include "platform/exclusiverename.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>

int renameExclusive(int fromDir, const char *from, int toDir, const char *to)
{
    return ::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
}
