#include "cli/selection.h"
