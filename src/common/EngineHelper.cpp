// EngineHelper is header-only (templates and one-liners); this unit keeps the header compiling on
// its own.
#include "common/EngineHelper.h"
