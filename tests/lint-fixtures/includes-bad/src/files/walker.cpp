#include "files/walker.h"
#include "model/analysis.h"
#include "platform/queue.h"
