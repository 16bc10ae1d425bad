#include "platform/defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

namespace {

// Bytes are stored as {"bytes": "<base64>"} so that they stay apart from strings.
const QString kBytesKey = QStringLiteral("bytes");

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
    // Shared by the application and the report tool, whatever their application names.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Brushwick/defaults.json");
}

Defaults &Defaults::standard()
{
    static Defaults defaults(standardFilePath());
    return defaults;
}

void Defaults::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadFailed = true;
        m_error = QStringLiteral("cannot read the settings file %1: %2").arg(m_filePath, file.errorString());
        report(m_error + QStringLiteral("; changes are kept for this session only"));
        return;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        m_loadFailed = true;
        m_error = QStringLiteral("the settings file %1 is damaged (%2); it is left as it is and changes are kept "
                                 "for this session only")
                      .arg(m_filePath, parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                                    : QStringLiteral("not an object"));
        report(m_error);
        return;
    }
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        m_values.insert(it.key(), it.value());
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
    if (it == m_values.constEnd() || !it->isObject())
        return std::nullopt;
    const QJsonValue encoded = it->toObject().value(kBytesKey);
    if (!encoded.isString())
        return std::nullopt;
    auto decoded =
        QByteArray::fromBase64Encoding(encoded.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

void Defaults::setString(const QString &key, const QString &value)
{
    set(key, value);
}

void Defaults::setBytes(const QString &key, const QByteArray &value)
{
    set(key, QJsonObject{{kBytesKey, QString::fromLatin1(value.toBase64())}});
}

void Defaults::set(const QString &key, const QJsonValue &value)
{
    m_values.insert(key, value);
    save();
}

void Defaults::save()
{
    if (!isPersistent())
        return;
    QJsonObject object;
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
        object.insert(it.key(), it.value());
    QDir().mkpath(QFileInfo(m_filePath).path());
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0 || !file.commit()) {
        m_error = QStringLiteral("cannot write the settings file %1: %2").arg(m_filePath, file.errorString());
        report(m_error);
        return;
    }
    m_error.clear();
}
