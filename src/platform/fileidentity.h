#pragma once

#include <QtGlobal>

#include <sys/stat.h>

// Which file-system object a path named when it was looked at: its device
// and inode number, and its type where the look saw it. Two looks that give
// the same identity saw the same object, wherever its name stands now.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    // The object's type bits (S_IFMT), or 0 where the source did not record
    // them (a plan file). A number freed by a removal is soon given out again,
    // often to the very link made in the removed folder's place, so device
    // and inode alone may name a new object; its type tells the two apart.
    quint32 kind = 0;

    static FileIdentity of(const struct stat &st)
    {
        return {quint64(st.st_dev), quint64(st.st_ino), quint32(st.st_mode & S_IFMT)};
    }

    // The same object: same device and inode, and the same type wherever
    // both looks know it.
    friend bool operator==(const FileIdentity &a, const FileIdentity &b)
    {
        return a.device == b.device && a.inode == b.inode && (a.kind == 0 || b.kind == 0 || a.kind == b.kind);
    }
};
