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
//
// Each program puts the handlers in place as its first step
// (close_signals_install, platform/process.h) and keeps them to its end,
// so a signal that comes while it starts or while it ends is a request
// like any other. The platform's start puts them in place too when no one
// has (tests), and its stop then puts back what was there before.
#pragma once

#include "platform/process.h"

namespace plat {

// The platform's start: the handlers, unless they are in place already.
void close_signals_start();
// The platform's stop: forgets a request that was not delivered; puts
// back the handlers that were there before close_signals_start put its
// own in place (those of close_signals_install stay).
void close_signals_stop();
// Fault signal_at_start[:SIGTERM|SIGINT|SIGHUP] (default SIGINT): the
// signal comes as the platform starts, before anything of it is up.
void close_signal_fault_at_start();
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
// Tests: the handlers that were there before, whoever put ours in place.
void close_signals_remove_for_test();

}  // namespace plat
