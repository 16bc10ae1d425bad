#pragma once

#include <QString>

// The error kept for the user to see (AppData::lastError). A value, never thrown.
class AppError
{
public:
    enum class Kind { analyzeError, invalidDeveloperPath };

    [[nodiscard]] static AppError analyzeError(QString message)
    {
        return AppError(Kind::analyzeError, std::move(message));
    }
    [[nodiscard]] static AppError invalidDeveloperPath() { return AppError(Kind::invalidDeveloperPath, {}); }

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The failure's description; empty for invalidDeveloperPath.
    [[nodiscard]] const QString &message() const { return m_message; }
    // Identity: the message for analyzeError, "invalidDeveloperPath" otherwise.
    [[nodiscard]] QString id() const
    {
        return m_kind == Kind::analyzeError ? m_message : QStringLiteral("invalidDeveloperPath");
    }

    friend bool operator==(const AppError &, const AppError &) = default;

private:
    AppError(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}

    Kind m_kind;
    QString m_message;
};
