#pragma once

#include <QString>

// A file-system failure as a value: the errno and the path it concerns.
struct FsError {
    // What was being done when it failed; only changes the wording.
    enum class Operation { access, listFolder, readAttributes };

    int code = 0;  // errno
    QString path;
    Operation operation = Operation::access;

    // A readable sentence naming the path and the reason, the text shown to users.
    [[nodiscard]] QString description() const;
    // Everything known about the failure, for diagnostics (domain, code, path).
    [[nodiscard]] QString fullDescription() const;
};
