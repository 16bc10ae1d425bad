#include "files/walker.h"
#include "../platform/queue.h"
#include <platform/pathcodec.h>
