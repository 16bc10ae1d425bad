#include "cli/report.h"
#include "ui/window.h"
