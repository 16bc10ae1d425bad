#include "platform/defaults.h"

#include "platform/basedirs.h"
#include "platform/pathcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>

#include <cstdio>

namespace {

// Bytes are stored as {"bytes": "<base64>"} so that they stay apart from strings.
const QString kBytesKey = QStringLiteral("bytes");

// Long enough for another process's write of a small file, short enough
// that a lock held by a hung process does not freeze the window.
constexpr int kLockWait = 2000;

QString lockErrorText(QLockFile::LockError error)
{
    switch (error) {
    case QLockFile::LockFailedError:
        return QStringLiteral("held by another process");
    case QLockFile::PermissionError:
        return QStringLiteral("permission denied");
    case QLockFile::NoError:
    case QLockFile::UnknownError:
        break;
    }
    return QStringLiteral("unknown error");
}

std::optional<QByteArray> bytesOf(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonValue encoded = value.toObject().value(kBytesKey);
    if (!encoded.isString())
        return std::nullopt;
    auto decoded =
        QByteArray::fromBase64Encoding(encoded.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

QJsonValue bytesValue(const QByteArray &value)
{
    return QJsonObject{{kBytesKey, QString::fromLatin1(value.toBase64())}};
}

void report(const QString &message)
{
    std::fprintf(stderr, "brushwick: %s\n", qPrintable(message));
    std::fflush(stderr);
}

} // namespace

Defaults::Defaults(QString filePath, Mode mode) : m_filePath(std::move(filePath)), m_mode(mode)
{
    load();
}

QString Defaults::standardFilePath()
{
    // Shared by the application, the report and the scheduled clean-up,
    // whatever their application names, and found as they find it.
    const QByteArray config = BaseDirs::configHome();
    if (config.isEmpty())
        return {};
    return PathCodec::decode(config) + QStringLiteral("/Brushwick/defaults.json");
}

Defaults &Defaults::standard()
{
    static Defaults defaults(standardFilePath());
    return defaults;
}

void Defaults::load()
{
    auto object = readFile();
    if (!object) {
        m_loadFailed = true;
        m_error = object.error();
        report(m_error);
        return;
    }
    merge(*object);
}

std::expected<QJsonObject, QString> Defaults::readFile() const
{
    // No place for the file: what it would hold (the pins) is unknown, not empty.
    if (m_filePath.isEmpty())
        return std::unexpected(QStringLiteral("the settings cannot be found: %1; changes are kept for this "
                                              "session only")
                                   .arg(BaseDirs::missingReason("XDG_CONFIG_HOME")));
    QFile file(m_filePath);
    if (!file.exists())
        return QJsonObject();
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(
            QStringLiteral("cannot read the settings file %1: %2; changes are kept for this session only")
                .arg(m_filePath, file.errorString()));
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::unexpected(
            QStringLiteral("the settings file %1 is damaged (%2); it is left as it is and changes are kept "
                           "for this session only")
                .arg(m_filePath, parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                              : QStringLiteral("not an object")));
    }
    return doc.object();
}

void Defaults::merge(const QJsonObject &object)
{
    for (auto it = object.begin(); it != object.end(); ++it)
        m_values.insert(it.key(), it.value());
}

bool Defaults::reload()
{
    auto object = readFile();
    if (!object) {
        m_error = object.error();
        return false;
    }
    merge(*object);
    return true;
}

std::optional<QString> Defaults::string(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd() || !it->isString())
        return std::nullopt;
    return it->toString();
}

std::optional<QByteArray> Defaults::bytes(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return bytesOf(*it);
}

void Defaults::setString(const QString &key, const QString &value)
{
    set(key, value);
}

void Defaults::setBytes(const QString &key, const QByteArray &value)
{
    set(key, bytesValue(value));
}

bool Defaults::updateBytes(const QString &key, const BytesChange &change)
{
    if (!isPersistent()) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("the settings file %1 is open for reading only").arg(m_filePath);
        return false;
    }
    return save(key, [&](const QJsonObject &current) -> std::optional<QJsonValue> {
        const QJsonValue value = current.value(key);
        const std::optional<QByteArray> bytes = bytesOf(value);
        const auto changed = change(bytes, !value.isUndefined() && !bytes);
        if (!changed)
            return std::nullopt;
        return bytesValue(*changed);
    });
}

void Defaults::set(const QString &key, const QJsonValue &value)
{
    m_values.insert(key, value);
    if (isPersistent())
        (void)save(key, [&](const QJsonObject &) { return std::optional<QJsonValue>(value); });
}

bool Defaults::save(const QString &key, const std::function<std::optional<QJsonValue>(const QJsonObject &)> &value)
{
    QDir().mkpath(QFileInfo(m_filePath).path());
    // Another process may change the file between our reading and our
    // writing it; the lock keeps the two steps together. Qt takes over a
    // lock left behind by a process that died.
    QLockFile lock(m_filePath + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWait)) {
        m_error = QStringLiteral("cannot write the settings file %1: its lock %1.lock cannot be taken (%2)")
                      .arg(m_filePath, lockErrorText(lock.error()));
        report(m_error);
        return false;
    }
    // Only this key changes: what another process wrote since we read the
    // file stays.
    auto current = readFile();
    if (!current) {
        // Damaged meanwhile: never overwritten, as when it was first read.
        m_loadFailed = true;
        m_error = current.error();
        report(m_error);
        return false;
    }
    const std::optional<QJsonValue> changed = value(*current);
    if (changed) {
        current->insert(key, *changed);
        QSaveFile file(m_filePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(*current).toJson()) < 0 || !file.commit()) {
            m_error = QStringLiteral("cannot write the settings file %1: %2").arg(m_filePath, file.errorString());
            report(m_error);
            return false;
        }
    }
    merge(*current);
    m_error.clear();
    return true;
}
