/*
 * Finds the per-user base folders as raw bytes. Each lookup tries its own environment variable
 * first and then falls back to a folder below home(), which itself falls back from HOME to the
 * user database. An empty array stands for "not known" at every stage and passes up to the caller
 * unchanged.
 */
#include "platform/basedirs.h"

#include <pwd.h>
#include <unistd.h>

namespace BaseDirs {

namespace {

QByteArray absoluteOrEmpty(const QByteArray &value)
{
    return value.startsWith('/') ? value : QByteArray();
}

QByteArray below(const char *variable, const char *inHome)
{
    if (QByteArray set = absoluteOrEmpty(qgetenv(variable)); !set.isEmpty())
        return set;
    QByteArray folder = home();
    if (folder.isEmpty())
        return {};
    // Leaves one separator in the joined path: "/home/a//" gives "/home/a/.config". The size check
    // keeps "/" from becoming empty.
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    return folder == "/" ? QByteArray("/") + inHome : folder + '/' + inHome;
}

} // namespace

QByteArray home()
{
    if (QByteArray set = absoluteOrEmpty(qgetenv("HOME")); !set.isEmpty())
        return set;
    struct passwd entry{};
    struct passwd *result = nullptr;
    char buffer[4096];
    // A user without an entry also returns 0, but with a null result.
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir)
        return absoluteOrEmpty(QByteArray(result->pw_dir));
    return {};
}

QByteArray configHome()
{
    return below("XDG_CONFIG_HOME", ".config");
}

QByteArray dataHome()
{
    return below("XDG_DATA_HOME", ".local/share");
}

QByteArray stateHome()
{
    return below("XDG_STATE_HOME", ".local/state");
}

QString missingReason(const char *variable)
{
    return QStringLiteral("no home folder is known (HOME is not an absolute path and the user database names "
                          "none for this user) and %1 is not set to an absolute path")
        .arg(QLatin1String(variable));
}

} // namespace BaseDirs
