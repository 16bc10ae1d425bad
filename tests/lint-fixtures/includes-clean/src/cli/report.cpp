#include "cli/report.h"
#include "model/analysis.h"
#include "version.h"
