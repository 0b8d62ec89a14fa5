// Test helpers for the mission readers: in-memory files behind the FileOps
// table (with injected failures), a writer of mission records in their
// file layout, and a reset of the engine state the readers use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/stream/record.h"

using Bytes = std::vector<uint8_t>;

struct MemFile {
    std::string name;
    Bytes bytes;
    int64_t position = 0;
    int opens_to_fail = 0;     // the next this many opens fail
    int reads_to_fail = 0;     // the next this many reads fail (-1)
    int fail_reads_from = -1;  // every read from this read number on fails
    int reads = 0;             // reads so far
    int opens = 0;
};

// Files live until memfs_reset; file_ops points at them while installed.
void memfs_reset();
MemFile& memfs_add(const std::string& name, Bytes bytes);
MemFile* memfs_find(const std::string& name);
void memfs_install();
void memfs_uninstall();

// One record in the stream's layout. Scripts are written with their
// terminating zero unless raw counts are given.
struct TestRecord {
    std::string tag;
    int32_t parameter;
    int32_t read_time;
    int32_t dispatch_time;
    int32_t expiry;
    int32_t size_word;
    std::string unload_script;
    std::string load_condition;
    std::string load_action;
    Bytes payload;

    TestRecord(std::string tag_, int32_t parameter_ = 0, int32_t read_time_ = 0, int32_t dispatch_time_ = 0,
               int32_t expiry_ = 0, int32_t size_word_ = 0, std::string unload_ = "", std::string condition_ = "",
               std::string action_ = "", Bytes payload_ = {})
        : tag(std::move(tag_)),
          parameter(parameter_),
          read_time(read_time_),
          dispatch_time(dispatch_time_),
          expiry(expiry_),
          size_word(size_word_),
          unload_script(std::move(unload_)),
          load_condition(std::move(condition_)),
          load_action(std::move(action_)),
          payload(std::move(payload_)) {}
};

Bytes record_bytes(const TestRecord& record);
void append_le32(Bytes& out, uint32_t value);
// Records back to back, then the zero tag if asked, padded with zeros to
// whole 2048-byte blocks.
Bytes stream_bytes(const std::vector<TestRecord>& records, bool end_tag = true);
Bytes pad_to_blocks(Bytes bytes);

// An arena record as the reader leaves it: unload script and payload in
// the body, unload argument 1, not yet resident.
StreamRecord* make_record(const char (&tag)[5], int32_t id, int32_t expiry, const std::string& unload,
                          const Bytes& payload = {});

// A millisecond clock that advances step_ms on every reading.
void fake_clock_install(uint32_t start_ms, uint32_t step_ms);
void fake_clock_uninstall();

// The game values the readers touch back at their start: the engine's
// hooks filled by the game as the program fills them, build row 0, an
// empty arena, script variables bound to player_ints (26 ints), empty
// lists and queues, game state LOADING, no quit, the monitor video idle,
// no cockpit pictures or font, the radar as at start.
extern int32_t fixture_player_ints[26];
// Arena blocks allocated now (the object pool's block included).
int allocated_blocks();
void engine_fixture_reset();
// Its tear-down, for a test's TearDown: the resident records freed (the
// retired ones dropped), the monitor video and the clip reader at their
// start, the platform's clock and files back, no end fade, game state and
// quit flag as at program start, build row 0.
void engine_fixture_teardown();
// The record stream over these bytes (an in-memory "MISSION.TMP"), the
// reader at its start.
MemFile& fixture_open_stream(Bytes bytes);
// Dispatch passes at the player's course position until the stream has
// nothing more to give (at most limit); returns the passes run.
int fixture_run_stream(int limit = 1000);
// A loaded player at this course position (no player record is held).
void fixture_set_course_position(int32_t position);
