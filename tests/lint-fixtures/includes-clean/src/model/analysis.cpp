#include "./analysis.h"
#include "../files/walker.h"
#include "model/analysis.h"
#include <QString>
