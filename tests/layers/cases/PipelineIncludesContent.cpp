// The pipeline knows no player data: this must not compile.
#include "content/PlayerModule.h"
