// The system's request to end: SIGTERM (a front end or service manager
// stopping the program), SIGINT (Ctrl+C in a terminal) and SIGHUP (the
// terminal gone) ask the program's window to close, the same in both
// backends, so each program ends the way its window's close ends it: the
// game finishes its mission and writes back, setup cancels, the movie
// player quits.
//
// The handler only sets a flag; the message loop takes it on the window
// thread (close_signal_deliver) and posts WM_CLOSE to the window. While
// no window exists the request waits for one. A message box up when the
// signal comes closes as its OK would (close_signal_received).
#pragma once

namespace plat {

void close_signals_install();
// Puts back the handlers that were there before, and forgets a request
// that was not delivered.
void close_signals_remove();
// Window thread: turns a pending request into WM_CLOSE for the program's
// window. True when it did.
bool close_signal_deliver();
// Whether close_signal_deliver would deliver a request now (a window
// exists for it): the window thread's waits end early for one.
bool close_signal_pending();
// Whether a close signal has come since the handlers were installed, in
// any thread, delivered or not: a message box closes on it, as the box's
// own close would, and the request then ends the program through its
// window (or, without one, the program ends after the box as it would).
bool close_signal_received();
// Tests: what the handler does when a signal arrives.
void close_signal_raise_for_test();

}  // namespace plat
