#include "model/analysis.h"
#include "../files/walker.h"
#include "../ui/window.h"
