#include "model/analysis.h"
#include "platform/queue.h"
#include <QWidget>
#include <files/walker.h>
