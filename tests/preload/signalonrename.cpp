// Preloaded into the report by a test: acts just before the Nth rename, the
// one that moves an item to the Trash (its info file written, the item not
// yet moved), every time, with no timing involved:
//
//   BRUSHWICK_SIGNAL_ON_RENAME="SIGNAL:N"   sends the process SIGNAL ("2:1" for SIGINT at the first rename)
//   BRUSHWICK_EXCHANGE_ON_RENAME="N"        exchanges the entries BRUSHWICK_EXCHANGE_A and
//                                           BRUSHWICK_EXCHANGE_B, as a build tool replacing a folder does

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

using Rename2 = int (*)(int, const char *, int, const char *, unsigned int);

Rename2 realRenameat2()
{
    static const auto real = reinterpret_cast<Rename2>(::dlsym(RTLD_NEXT, "renameat2"));
    return real;
}

void beforeRename()
{
    static int calls = 0;
    ++calls;
    const char *setting = ::getenv("BRUSHWICK_SIGNAL_ON_RENAME");
    int signal = 0, at = 0;
    if (setting && ::sscanf(setting, "%d:%d", &signal, &at) == 2 && calls == at)
        ::kill(::getpid(), signal);
    const char *exchange = ::getenv("BRUSHWICK_EXCHANGE_ON_RENAME");
    const char *a = ::getenv("BRUSHWICK_EXCHANGE_A");
    const char *b = ::getenv("BRUSHWICK_EXCHANGE_B");
    if (exchange && a && b && ::atoi(exchange) == calls
        && realRenameat2()(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) != 0)
        ::_exit(125); // the test's setting is wrong: say so rather than test nothing
}

} // namespace

extern "C" int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    beforeRename();
    return realRenameat2()(fromDir, from, toDir, to, flags);
}

extern "C" int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    using Rename = int (*)(int, const char *, int, const char *);
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat"));
    beforeRename();
    return real(fromDir, from, toDir, to);
}
