/*
 * Turns the bytes of the record ring into records and hands them to the game when they are due. A
 * dispatch pass fills the ring, pumps the sound, steps the reader and then walks the pending list
 * in arrival order. A finished record must pass the framing check, the restart rule and its load
 * condition before its load action runs; it then joins the pending list, while a clip record
 * becomes an entry in the clip queue. Reader state lasts between passes, so a body may arrive over
 * many frames.
 */
#include "engine/stream/stream.h"

#include <cstring>

#include "engine/frame/frame.h"
#include "engine/hooks/engine_hooks.h"
#include "engine/maths/byte_order.h"
#include "engine/memory/mem.h"
#include "engine/script/script.h"
#include "engine/script/var.h"
#include "engine/sound/sound.h"
#include "engine/stream/block_ring.h"
#include "engine/stream/clip.h"
#include "engine/stream/record.h"
#include "engine/stream/stream_ring.h"
#include "engine/tick/clock.h"
#include "platform/trace.h"

int play_armed = 0;
int play_started = 0;

namespace {

enum ReaderState {
    READER_EXPECT_HEADER,
    READER_READING_BODY,
    READER_SKIPPING_BODY,  // a record that cannot be kept: its bytes are dropped
    READER_ENDED,
};

struct RecordReader {
    ReaderState state;
    RecordHeader header;   // the last header read
    StreamRecord* record;  // the record being read
    uint8_t* write_pos;
    uint32_t body_left;
    bool open_failed;
    bool cut_short;  // the file's data ran out before the end record
};

RecordReader reader{};
StreamRecord* pending_head = nullptr;
StreamRecord* pending_tail = nullptr;

const char EMPTY_SCRIPT[] = "";

// A "STRM" record uses up its clip number whether or not it is kept, so the
// numbers stay in step with the clip file's index.
void drop_record(StreamRecord* record) {
    if (record->tag == TAG_STRM) clip_skip_next();
    mem_free(record);
}

void end_reader() {
    // A partly read record is on no list and belongs to the reader alone, so it must be freed
    // here.
    if (reader.record) mem_free(reader.record);
    reader.record = nullptr;
    reader.state = READER_ENDED;
}

// Whether the file can still bring more bytes into the ring.
bool more_to_come() { return stream_blocks_left() > 0; }

// The file's data is used up (or could not be read) and no end record came.
void end_reader_cut_short() {
    const long long bytes = stream_file_size();
    if (bytes < FILE_BLOCK_BYTES) {
        plat::trace("stream", "the record stream holds %lld bytes, not one whole %u-byte block: it has no records",
                    bytes, FILE_BLOCK_BYTES);
    } else {
        plat::trace("stream", "the record stream ends without its end record after %u of its %lld whole blocks",
                    stream_blocks_read(), bytes / FILE_BLOCK_BYTES);
    }
    reader.cut_short = true;
    end_reader();
}

RecordHeader decode_header(const uint8_t* b) {
    return RecordHeader{load_le_u32(b), load_le_u32(b + 4), load_le_i32(b + 8), load_le_i32(b + 12)};
}

void skip_body(uint32_t bytes) {
    if (reader.header.tag == TAG_STRM) clip_skip_next();
    // A bare 16-byte header has no body to drop, so the reader goes straight on to the next
    // header.
    reader.state = bytes > 0 ? READER_SKIPPING_BODY : READER_EXPECT_HEADER;
    reader.body_left = bytes;
}

void begin_record() {
    uint8_t bytes[RECORD_HEADER_BYTES];
    // The caller has made sure that 16 bytes are held, so the header comes whole.
    stream_read(bytes, RECORD_HEADER_BYTES);
    reader.header = decode_header(bytes);
    const RecordHeader& h = reader.header;
    if (h.tag == TAG_END_OF_STREAM || h.length < RECORD_HEADER_BYTES) {
        // Below 16 bytes the framing is lost: nothing after it can be trusted.
        if (h.tag != TAG_END_OF_STREAM) {
            plat::trace("stream", "record \"%s\" of length %u: the framing is lost, the stream ends here",
                        chunk_tag_text(h.tag).text, h.length);
        }
        end_reader();
        return;
    }
    // Cannot wrap, as lengths below 16 have left above. Length 40 gives a body of 24, the smallest
    // that is kept; length 30 leaves 14 bytes to skip.
    const uint32_t body = h.length - RECORD_HEADER_BYTES;
    if (h.length < RECORD_MIN_LENGTH) {
        plat::trace("stream", "record \"%s\" of length %u skipped: too short for its body", chunk_tag_text(h.tag).text,
                    h.length);
        skip_body(body);
        return;
    }
    // Added in 64 bits: a length near the 32-bit limit plus the head would otherwise wrap to a
    // small size, and the body would overrun its block.
    const uint64_t bytes_needed = uint64_t{sizeof(StreamRecord)} + body;
    void* block = bytes_needed <= UINT32_MAX ? mem_alloc(static_cast<uint32_t>(bytes_needed), MEM_MODE_ARENA) : nullptr;
    if (!block) {
        plat::trace("stream", "record \"%s\" of length %u skipped: no room in the arena", chunk_tag_text(h.tag).text,
                    h.length);
        skip_body(body);
        return;
    }
    reader.record = static_cast<StreamRecord*>(block);
    // Only the tag and the body length are valid until fill_head runs; dropping a badly framed
    // record needs no more than the tag.
    reader.record->tag = h.tag;
    reader.record->body_length = body;
    reader.write_pos = record_body(reader.record);
    reader.body_left = body;
    reader.state = READER_READING_BODY;
}

// Finds a script of the body: its count, then its text, which must end
// within the count (a count of 0 is the empty script).
bool locate_script(const uint8_t* body, uint32_t length, uint32_t& offset, const char*& text) {
    // Both bounds tests add in 64 bits, so that a huge count cannot wrap round and pass.
    if (uint64_t{offset} + 4 > length) return false;
    const uint32_t count = load_le_u32(body + offset);
    offset += 4;
    if (uint64_t{offset} + count > length) return false;
    const uint8_t* start = body + offset;
    // Without a zero byte inside the count, a reader of the text would run on into the next script
    // or the payload.
    if (count > 0 && !std::memchr(start, 0, count)) return false;
    text = count > 0 ? reinterpret_cast<const char*>(start) : EMPTY_SCRIPT;
    // Steps to the next count word without padding: a count of 6 at offset 12 has its text at 16,
    // and the next count is at 22.
    offset += count;
    return true;
}

// Fills the head from the header and the body; false when the body's
// framing does not hold together.
bool fill_head(StreamRecord* r) {
    const uint8_t* body = record_body(r);
    const uint32_t length = r->body_length;
    // With all three counts 0 the payload begins at 12 + 3 * 4 = 24, the size of the body's fixed
    // part.
    uint32_t offset = BODY_SCRIPT_A_COUNT;
    const char* a = nullptr;
    const char* b = nullptr;
    const char* c = nullptr;
    if (!locate_script(body, length, offset, a) || !locate_script(body, length, offset, b) ||
        !locate_script(body, length, offset, c)) {
        return false;
    }
    r->payload = body + offset;
    r->payload_length = length - offset;
    r->user_word = 0;
    r->unload_argument = 1;
    r->use_count = 0;
    r->free_callback = nullptr;
    r->release_callback = nullptr;
    r->next = r->prev = nullptr;
    r->list_flags = 0;
    r->pin_count = 0;
    r->parameter = reader.header.parameter;
    // The reader's header is still this record's, since no other is read before the body is
    // finished.
    r->read_time = reader.header.read_time;
    r->dispatch_time = load_le_i32(body + BODY_DISPATCH_TIME);
    r->expiry = load_le_i32(body + BODY_EXPIRY);
    r->size_word = load_le_i32(body + BODY_SIZE_WORD);
    r->unload_script = a;
    r->load_condition = b;
    r->load_action = c;
    return true;
}

// A restart skips what lies before the restart position: clips by their
// read time, records by their expiry; course control and the terrain map
// are always kept.
bool dropped_by_restart(const StreamRecord* r) {
    const int32_t restart = var_get(VAR_RESTART_POSITION);
    if (restart == 0) return false;
    if (r->tag == TAG_STRM) return r->read_time < restart;
    if (r->tag == TAG_CCTR || r->tag == TAG_CPTC) return false;
    // With a restart at 3000, a record that expires at 2999 is dropped and one that expires at
    // 3000 is kept.
    return r->expiry < restart;
}

// The body is complete: the record to list, or null when it is used up here.
StreamRecord* finish_record() {
    StreamRecord* r = reader.record;
    // The reader lets go of the record here, so each way out below must free it or return it.
    reader.record = nullptr;
    reader.state = READER_EXPECT_HEADER;
    const bool framed = fill_head(r);
    if (!framed) {
        plat::trace("stream", "record \"%s\" (id %d) dropped: its scripts do not fit its body",
                    chunk_tag_text(r->tag).text, static_cast<int>(reader.header.parameter));
    }
    if (!framed || dropped_by_restart(r)) {
        drop_record(r);
        return nullptr;
    }
    if (!script_test(r->load_condition)) {
        drop_record(r);
        return nullptr;
    }
    script_run(r->load_action, 0);
    if (r->tag == TAG_STRM) {
        // The clip queue call takes nothing from the record, so its memory can go back first. The
        // load action has already run, so nothing needs its text any more.
        mem_free(r);
        clip_queue_next();
        return nullptr;
    }
    return r;
}

void read_header_step() {
    // A header is never taken in parts: with 1 to 15 bytes held the step waits for more, or ends
    // the reader if none can come.
    if (stream_bytes_held() >= RECORD_HEADER_BYTES) {
        begin_record();
    } else if (!more_to_come()) {
        end_reader_cut_short();
    }
}

StreamRecord* read_body_step() {
    if (stream_bytes_held() == 0) {
        if (!more_to_come()) end_reader_cut_short();
        return nullptr;
    }
    // May deliver less than asked; write_pos and body_left carry the rest over to the next step.
    const uint32_t got = stream_read(reader.write_pos, reader.body_left);
    reader.write_pos += got;
    reader.body_left -= got;
    return reader.body_left == 0 ? finish_record() : nullptr;
}

void skip_body_step() {
    if (stream_bytes_held() == 0) {
        if (!more_to_come()) end_reader_cut_short();
        return;
    }
    reader.body_left -= stream_skip(reader.body_left);
    if (reader.body_left == 0) reader.state = READER_EXPECT_HEADER;
}

void pending_append(StreamRecord* r) {
    r->next = nullptr;
    r->prev = pending_tail;
    if (pending_tail) {
        pending_tail->next = r;
    } else {
        pending_head = r;
    }
    pending_tail = r;
}

void pending_unlink(StreamRecord* r) {
    if (r->prev) {
        r->prev->next = r->next;
    } else {
        pending_head = r->next;
    }
    if (r->next) {
        r->next->prev = r->prev;
    } else {
        pending_tail = r->prev;
    }
    r->next = r->prev = nullptr;
}

// Dispatch times count only while playing or paused; in other states a record is due as soon as it
// is listed.
bool held_back(const StreamRecord* r, int32_t pos) {
    return r->dispatch_time > pos && (game_state == GAME_STATE_PLAYING || game_state == GAME_STATE_PAUSED);
}

}  // namespace

void stream_reset(bool opened) {
    // Clears the last header too, so that an old read time cannot hold back the new stream's first
    // read.
    reader = RecordReader{};
    reader.state = opened ? READER_EXPECT_HEADER : READER_ENDED;
    reader.open_failed = !opened;
    pending_head = pending_tail = nullptr;
    play_armed = 0;
    play_started = 0;
}

StreamRecord* stream_next_record(int32_t pos) {
    // Comes before the early returns, so queued clips can still start while reading is held back
    // or after the reader has ended.
    if (clip_start_queued()) engine_hooks.video_start();
    // Tests the last header read, so a header is taken early and its body waits: with read time
    // 900, nothing more is read at 850 and reading goes on at 900. Position 0 and the wait for
    // clips lift the limit.
    if (game_state != GAME_STATE_WAIT_CLIPS && pos != 0 && reader.header.read_time > pos) return nullptr;
    switch (reader.state) {
        case READER_EXPECT_HEADER: read_header_step(); return nullptr;
        case READER_READING_BODY: return read_body_step();
        case READER_SKIPPING_BODY: skip_body_step(); return nullptr;
        case READER_ENDED: return nullptr;
    }
    return nullptr;
}

// The reading loop stops at the first step without a record, and a header step is one, so a pass
// lists at most one new record.
void stream_dispatch(int32_t pos) {
    stream_fill();
    sound_pump_stream();
    while (StreamRecord* r = stream_next_record(pos)) pending_append(r);
    if (!pending_head) return;
    stopwatch_start();
    StreamRecord* r = pending_head;
    while (r) {
        // Once armed, play begins at the first pending record at or past the restart position. The
        // state changes before held_back is asked, so this very record already waits for its
        // dispatch time.
        if (play_armed && !play_started && var_get(VAR_RESTART_POSITION) <= r->dispatch_time) {
            game_state = GAME_STATE_PLAYING;
            play_started = 1;
        }
        // Saved first, because unlinking clears the record's links and the handler then has the
        // record.
        StreamRecord* next = r->next;
        if (!held_back(r, pos)) {
            pending_unlink(r);
            engine_hooks.record_act(r);
        }
        // Checked after the record, so each pass gets through at least one, held back or not. What
        // is left stays pending, and the next pass starts at the head again.
        if (next && stopwatch_elapsed_us() >= DISPATCH_BUDGET_US) return;
        r = next;
    }
}

bool stream_exhausted() { return reader.state == READER_ENDED && !pending_head; }

bool stream_reader_ended() { return reader.state == READER_ENDED; }

uint32_t stream_pending_ahead(int32_t pos) {
    uint32_t n = 0;
    for (const StreamRecord* r = pending_head; r; r = r->next) {
        // One due record settles the answer: dispatch times 500 and 700 give 2 at position 400 but
        // 0 at position 500.
        if (r->dispatch_time <= pos) return 0;
        ++n;
    }
    return n;
}

bool stream_open_failed() { return reader.open_failed; }

bool stream_cut_short() { return reader.cut_short; }

StreamRecord* stream_pending_head() { return pending_head; }
