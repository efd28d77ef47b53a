// Content stands below the ui: this must not compile.
#include "ui/locale/StringExtension.h"
