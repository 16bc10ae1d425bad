#include "platform/console.h"

#include "platform/pathcodec.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace {

QMutex s_mutex;
Console::Sink s_sink;

} // namespace

void Console::writeLine(const QString &line)
{
    QMutexLocker locker(&s_mutex);
    if (s_sink) {
        s_sink(line);
        return;
    }
    // Lines carry paths: write their exact bytes, even a name that is not UTF-8.
    QByteArray bytes = PathCodec::encode(line);
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

Console::Sink Console::setSink(Sink sink)
{
    QMutexLocker locker(&s_mutex);
    std::swap(s_sink, sink);
    return sink;
}
