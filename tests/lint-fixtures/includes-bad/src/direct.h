#pragma once

#include "model/analysis.h"
