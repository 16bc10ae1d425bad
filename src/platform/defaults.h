#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

// The per-user defaults store: exact string keys ("bm2:" + a path is a key as
// it stands, byte for byte), values that are strings or bytes. Kept as one
// JSON object in a file, rewritten atomically on every change. Entries are
// never removed.
//
// The window and the report may both write the file while the other holds
// it loaded: a change reads the file again under a lock and writes back what
// it found with only the changed key set, so neither drops the other's keys.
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

    // What `key` holds in the file at this moment (nullopt when it holds no
    // bytes; `holdsOther` when it holds something else), changed by `change`
    // and written back, all under the file's lock: a change another process
    // makes meanwhile is never lost. `change` returns the new bytes, or
    // nullopt to leave the key as it is. False, with error() saying why, when
    // the file cannot be read or written (or is open for reading only).
    using BytesChange =
        std::function<std::optional<QByteArray>(const std::optional<QByteArray> &current, bool holdsOther)>;
    bool updateBytes(const QString &key, const BytesChange &change);

    // Reads the file again, so that what another process wrote meanwhile is
    // seen: its entries replace those held, and keys it lacks keep their
    // values. False, with error() saying why, when the file could not be
    // read or parsed; what is held then stays as it was.
    bool reload();

    [[nodiscard]] const QString &filePath() const { return m_filePath; }
    // Why the file could not be loaded or saved, empty when all is well.
    [[nodiscard]] const QString &error() const { return m_error; }
    [[nodiscard]] bool isPersistent() const { return m_mode == Mode::ReadWrite && !m_loadFailed; }
    // The file exists but could not be read or parsed: it is left as it is,
    // and nothing set from now on outlives the process.
    [[nodiscard]] bool isDamaged() const { return m_loadFailed; }

private:
    void load();
    // The file's entries: none when it does not exist, an error when it
    // cannot be read or parsed.
    [[nodiscard]] std::expected<QJsonObject, QString> readFile() const;
    void merge(const QJsonObject &object);
    // Under the file's lock: reads the file, sets `key` to what `value`
    // gives for its entries (nothing: left as it is) and writes it back.
    bool save(const QString &key, const std::function<std::optional<QJsonValue>(const QJsonObject &)> &value);
    void set(const QString &key, const QJsonValue &value);

    QString m_filePath;
    Mode m_mode;
    QHash<QString, QJsonValue> m_values;
    QString m_error;
    bool m_loadFailed = false;
};
