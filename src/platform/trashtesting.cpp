/*
 * Holds the one test hook of the process and calls it with decoded paths; while the hook is empty,
 * reaching a moment does nothing.
 */
#include "platform/trashtesting.h"

#include "platform/pathcodec.h"

#include <utility>

namespace {

TrashTesting::Hook &hookSlot()
{
    static TrashTesting::Hook hook;
    return hook;
}

} // namespace

void TrashTesting::setHook(Hook hook)
{
    hookSlot() = std::move(hook);
}

void TrashTesting::reach(Moment moment, const QByteArray &itemPath, const QByteArray &trashedPath)
{
    if (const Hook &hook = hookSlot())
        hook(moment, PathCodec::decode(itemPath), PathCodec::decode(trashedPath));
}
