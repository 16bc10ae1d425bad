#pragma once

#include <QtGlobal>

// Which file-system object a path named when it was looked at: its device
// and inode number. Two looks that give the same identity saw the same
// object, wherever its name stands now.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};
