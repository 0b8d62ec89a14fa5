// The record reader and dispatcher: frames one record at a time out of the
// record ring, applies the restart rule and the load scripts, turns "STRM"
// records into clip-queue entries, and hands due records to the handler of
// their tag within a time budget per frame.
#pragma once

#include <cstdint>

struct StreamRecord;

constexpr int DISPATCH_BUDGET_US = 2000;

// Set by a "Cctr" record with parameter 0 (the game main clears it at the
// start); play_started is set once, when play begins.
extern int play_armed;
extern int play_started;

// The reader back at its start with an empty pending list (the records on
// it are forgotten, not freed) and the play flags clear. opened: whether the
// record stream's file opened; if not, the reader has ended already.
void stream_reset(bool opened = true);

// One step of the reader at the player's course position: a completed
// record to list, or null. A body is not read before its read time.
StreamRecord* stream_next_record(int32_t course_position);
// One dispatch pass at the player's course position: the due records go
// to the game's handler of their tag (engine_hooks.record_act).
void stream_dispatch(int32_t course_position);

// The reader has ended (zero tag, end of the file's data, a stream that did
// not open) and nothing waits in the pending list: the stream can no longer
// move the mission on.
bool stream_exhausted();
// The reader has ended, whatever still waits in the pending list.
bool stream_reader_ended();
// The records of the pending list when every one of them waits for a
// course position beyond course_position; 0 when the list is empty or one
// of them is due there.
uint32_t stream_pending_ahead(int32_t course_position);
// The record stream's file did not open (the mission ends as aborted).
bool stream_open_failed();
// The reader ended because the file's data ran out, or could not be read,
// before the zero-tag end record: the file is cut short (traced).
bool stream_cut_short();

// The pending list, oldest first (for tests).
StreamRecord* stream_pending_head();
