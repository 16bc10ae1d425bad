#include "support/temporaryhome.h"

#include <QDir>

#include <cstdlib>

TemporaryHome::TemporaryHome()
{
    const char *tmp = std::getenv("TMPDIR");
    QByteArray path = QByteArray(tmp && *tmp ? tmp : "/tmp") + "/brushwick-home-XXXXXX";
    if (!::mkdtemp(path.data()))
        return;
    m_path = path;
    ::setenv("HOME", m_path.constData(), 1);
    ::unsetenv("XDG_DATA_HOME");
}

TemporaryHome::~TemporaryHome()
{
    if (isValid())
        QDir(QString::fromLocal8Bit(m_path)).removeRecursively();
}
