#include "cli/reportoptions.h"
