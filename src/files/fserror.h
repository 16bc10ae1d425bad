#pragma once

#include <QString>

// A file-system failure as a value: the errno and the path it concerns.
struct FsError {
    // What was being done when it failed; only changes the wording.
    enum class Operation { access, listFolder, readAttributes };

    int code = 0;  // errno
    QString path;
    Operation operation = Operation::access;

    // A readable sentence naming the path and the reason, the text shown to
    // users, in the program's language (the path stays as it is).
    [[nodiscard]] QString description() const;
    // The reason for an errno value alone, in the program's language
    // (SystemError::reasonText).
    [[nodiscard]] static QString reasonDescription(int code);
    // The C library's English wording of an errno value, for diagnostics
    // (SystemError::englishText).
    [[nodiscard]] static QString systemReasonText(int code);
    // Everything known about the failure, for diagnostics (domain, code, path).
    [[nodiscard]] QString fullDescription() const;
};
