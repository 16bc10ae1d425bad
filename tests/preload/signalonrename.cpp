// Preloaded into the report by a test: sends the process a signal just
// before the Nth rename, so that a stop arrives while an item is being moved
// to the Trash (its info file written, the item not yet moved), every time.
//
//   BRUSHWICK_SIGNAL_ON_RENAME="SIGNAL:N"   e.g. "2:1" for SIGINT at the first rename

#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

void maybeSignal()
{
    static int calls = 0;
    const char *setting = ::getenv("BRUSHWICK_SIGNAL_ON_RENAME");
    int signal = 0, at = 0;
    if (setting && ::sscanf(setting, "%d:%d", &signal, &at) == 2 && ++calls == at)
        ::kill(::getpid(), signal);
}

} // namespace

extern "C" int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    using Rename = int (*)(int, const char *, int, const char *, unsigned int);
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat2"));
    maybeSignal();
    return real(fromDir, from, toDir, to, flags);
}

extern "C" int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    using Rename = int (*)(int, const char *, int, const char *);
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat"));
    maybeSignal();
    return real(fromDir, from, toDir, to);
}
