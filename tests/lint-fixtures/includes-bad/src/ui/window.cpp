#include "model/analysis.h"
#include "widgets/button.h"
#include <QWidget>
