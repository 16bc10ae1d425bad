#include "support/temporaryhome.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <sys/stat.h>

TemporaryHome::TemporaryHome(Data data)
{
    const char *tmp = std::getenv("TMPDIR");
    QByteArray path = QByteArray(tmp && *tmp ? tmp : "/tmp") + "/brushwick-home-XXXXXX";
    if (!::mkdtemp(path.data()))
        return;
    if (data == Data::withDataFolder
        && (::mkdir(path + "/.local", 0700) != 0 || ::mkdir(path + "/.local/share", 0700) != 0))
        return;
    m_path = path;
    ::setenv("HOME", m_path.constData(), 1);
    ::unsetenv("XDG_DATA_HOME");
}

namespace {

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    std::remove(path);
    return 0;
}

} // namespace

TemporaryHome::~TemporaryHome()
{
    // By bytes, without following links: a trashed name need not be UTF-8,
    // which QDir could not remove.
    if (isValid())
        ::nftw(m_path.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}
