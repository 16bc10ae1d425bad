#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Fixture {

void makeDir(const QString &path)
{
    if (!QDir().mkpath(path)) {
        std::fprintf(stderr, "fixture: cannot create %s\n", qPrintable(path));
        std::abort();
    }
}

void writeFile(const QString &path, const QByteArray &content)
{
    makeDir(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size()) {
        std::fprintf(stderr, "fixture: cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

void writeFile(const QString &path, qint64 size)
{
    writeFile(path, QByteArray(size, 'x'));
}

quint64 ownSize(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        std::abort();
    return quint64(st.st_size);
}

bool canDropPrivileges()
{
    return ::geteuid() == 0;
}

int runUnprivileged(const std::function<int()> &fn)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const gid_t gid = kUnprivilegedId;
        if (::setgroups(1, &gid) != 0 || ::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0)
            ::_exit(255);
        if (::geteuid() == 0)
            ::_exit(255);
        const int result = fn();
        std::fflush(stdout);
        ::_exit(result & 0xff);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

} // namespace Fixture
