#pragma once

#include <QString>

// A file-system failure as a value: the errno and the path it concerns.
struct FsError {
    int code = 0;  // errno
    QString path;

    // A readable sentence naming the path and the reason, the text shown to users.
    [[nodiscard]] QString description() const;
    // Everything known about the failure, for diagnostics (domain, code, path).
    [[nodiscard]] QString fullDescription() const;
};
