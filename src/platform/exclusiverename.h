#pragma once

// Renames `from` in the folder `fromDir` to `to` in `toDir`, as renameat does,
// but never replaces what stands at `to`: then it fails with EEXIST. Returns 0
// or the errno. Each system has its own call for it (exclusiverename_*.cpp).
[[nodiscard]] int renameExclusive(int fromDir, const char *from, int toDir, const char *to);
