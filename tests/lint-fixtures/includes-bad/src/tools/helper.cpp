#include "platform/queue.h"
