#pragma once

#include "platform/pathcodec.h"
#include "version.h"
#include <sys/stat.h>
