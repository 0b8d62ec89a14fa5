// The shell's key-state table (KeyStateTable, engine/flags/shell_flags.h) as
// its writer, the window procedure, and its readers on the game thread use
// it. An entry holds KEY_HELD while its key is down and KEY_NEW_PRESS from
// a fresh key-down until an auto-repeat or a reader uses the press up.
//
// A press let go before any reader looked stays in the entry as
// KEY_NEW_PRESS alone, so a quick tap between two looks is not lost: the
// first reader to look sees it, and then it is gone. One that nobody
// looks for is forgotten at the second drain of the tick queue after its
// release, so a tap is never found long after it was made. A held key reads
// as it always did.
#pragma once

#include <cstdint>

// Window thread: WM_KEYDOWN (an auto-repeat one with repeat) and WM_KEYUP
// of the entry (0..KEY_STATE_ENTRIES-1).
void key_state_down(int entry, bool repeat);
void key_state_up(int entry);

// Game thread: the entry's KEY_HELD and KEY_NEW_PRESS; a press that was
// let go reads once (KEY_NEW_PRESS alone) and is then gone.
uint8_t key_state_read(int entry);
// Uses up the entry's new press (the reader acted on it).
void key_state_take_press(int entry);
// At each drain of the tick queue: a released press nobody has read yet
// lives on to the next drain, no longer.
void key_state_age_presses();
// Clears KEY_HELD and KEY_NEW_PRESS of all 128 entries.
void keys_clear_all();
