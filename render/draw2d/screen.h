// The fatal message screen: a line of text on a black view, kept until
// Enter is pressed and released.
#pragma once

constexpr int FATAL_MESSAGE_COLUMN_STEP = 8;
constexpr int FATAL_MESSAGE_LAST_COLUMN = 315;
// Ten minutes of 40 ms polls; the caller goes on afterwards anyway.
constexpr int FATAL_MESSAGE_MAX_POLLS = 15000;

// Shows the text, then waits for Enter to be held and released (a headless
// run's input script presses it); also ends on a quit request (the window
// closed) and after FATAL_MESSAGE_MAX_POLLS polls.
void screen_fatal_message(const char* text);
