#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QString>

#include <optional>

// The per-user defaults store: exact string keys ("bm2:" + a path is a key as
// it stands, byte for byte), values that are strings or bytes. Kept as one
// JSON object in a file, rewritten atomically on every change. Entries are
// never removed.
//
// A file that exists but cannot be read or parsed is reported on standard
// error and never overwritten: the store then keeps changes in memory only.
class Defaults
{
public:
    enum class Mode { ReadWrite, ReadOnly };

    explicit Defaults(QString filePath, Mode mode = Mode::ReadWrite);

    // The application's store in the per-user config folder.
    [[nodiscard]] static QString standardFilePath();
    [[nodiscard]] static Defaults &standard();

    [[nodiscard]] std::optional<QString> string(const QString &key) const;
    [[nodiscard]] std::optional<QByteArray> bytes(const QString &key) const;
    [[nodiscard]] bool contains(const QString &key) const { return m_values.contains(key); }

    void setString(const QString &key, const QString &value);
    void setBytes(const QString &key, const QByteArray &value);

    [[nodiscard]] const QString &filePath() const { return m_filePath; }
    // Why the file could not be loaded or saved, empty when all is well.
    [[nodiscard]] const QString &error() const { return m_error; }
    [[nodiscard]] bool isPersistent() const { return m_mode == Mode::ReadWrite && !m_loadFailed; }
    // The file exists but could not be read or parsed: it is left as it is,
    // and nothing set from now on outlives the process.
    [[nodiscard]] bool isDamaged() const { return m_loadFailed; }

private:
    void load();
    void save();
    void set(const QString &key, const QJsonValue &value);

    QString m_filePath;
    Mode m_mode;
    QHash<QString, QJsonValue> m_values;
    QString m_error;
    bool m_loadFailed = false;
};
