#include <app/settings.h>
#include <cli/report.h>
