#pragma once

#include "version.h"
#include <files/walker.h>
#include <sys/stat.h>
