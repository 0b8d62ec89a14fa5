// Empty stand-ins for modules that are not built yet (see pending.h).
#include "pending/pending.h"
