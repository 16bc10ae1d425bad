#include "ui/window.h"
#include "version.h"
#include <QApplication>
