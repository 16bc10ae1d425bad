#include "cli/report.h"
#include "ui/window.h"
#include <model/analysis.h>
