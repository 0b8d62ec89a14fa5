/*
 * Blocks the calling thread for one step of a wait.
 */
#include "engine/tick/wait.h"

#include "platform/process.h"

void wait_40ms() { plat::sleep_ms(WAIT_STEP_MS); }
