// The pause of every retry and wait loop of the engine.
#pragma once

constexpr int WAIT_STEP_MS = 40;

// Sleeps 40 ms. Loops that wait in these steps also watch quit_requested
// and give up after a bounded number of steps.
void wait_40ms();
