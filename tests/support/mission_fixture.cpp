/*
 * Gives the mission readers a small world to run in: files held in memory behind the FileOps
 * table, a clock that steps by a fixed amount, and engine globals put back to a known state. A
 * test calls engine_fixture_reset first, which leaves the memory table installed and the deque of
 * files empty. It then builds bytes with stream_bytes, hands them to fixture_open_stream and
 * drives the reader with fixture_run_stream. The files, the fake clock and fixture_player_ints are
 * globals of the test binary, so state carries over from one test to the next unless the reset
 * runs.
 */
#include "tests/support/mission_fixture.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>

#include "engine/build/build_settings.h"
#include "engine/flags/shell_flags.h"
#include "engine/frame/frame.h"
#include "engine/memory/heap.h"
#include "engine/memory/mem.h"
#include "engine/script/script.h"
#include "engine/stream/clip.h"
#include "engine/stream/file_ops.h"
#include "engine/stream/resident.h"
#include "engine/stream/stream.h"
#include "engine/stream/stream_ring.h"
#include "engine/tick/clock.h"
#include "game/game_hooks.h"
#include "render/video/video.h"
#include "world/cockpit/hud.h"
#include "world/cockpit/radar.h"
#include "world/course/course.h"
#include "world/effects/effects.h"
#include "world/player/player.h"

int32_t fixture_player_ints[26];

namespace {

// A deque, because push_back leaves references to its elements valid. memfs_add returns such
// references and open handles are plain pointers to these elements; a vector would move them when
// it grows.
std::deque<MemFile> files;

MemFile* as_mem(plat::File* f) { return reinterpret_cast<MemFile*>(f); }

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The open is counted before the injected failure is looked at, so failed opens show in the count
// too. An unknown name counts nowhere. There is one position per file, not per handle: opening a
// file again rewinds it for whoever has it open already.
plat::File* mem_open(const char* path) {
    MemFile* f = memfs_find(path);
    if (!f) return nullptr;
    ++f->opens;
    if (f->opens_to_fail > 0) {
        --f->opens_to_fail;
        return nullptr;
    }
    f->position = 0;
    return reinterpret_cast<plat::File*>(f);
}

// Nothing to release: the handle is the deque's own element, which stays until memfs_reset, so its
// counters can still be read after a close.
void mem_close(plat::File*) {}

int64_t mem_read(plat::File* file, void* dst, int64_t n) {
    MemFile* f = as_mem(file);
    // Failed reads take a number as well. With fail_reads_from = 2, reads 0 and 1 work and read 2
    // and later ones return -1.
    const int index = f->reads++;
    if (f->reads_to_fail > 0) {
        --f->reads_to_fail;
        return -1;
    }
    if (f->fail_reads_from >= 0 && index >= f->fail_reads_from) return -1;
    const int64_t size = static_cast<int64_t>(f->bytes.size());
    // A read is cut at the end of the file. mem_seek accepts a position beyond it, which makes the
    // remainder negative: size 10, position 12 and n 4 give min(4, -2) = -2, raised to 0, so
    // nothing is copied and the position stays.
    const int64_t got = std::max<int64_t>(0, std::min(n, size - f->position));
    if (got > 0) std::memcpy(dst, f->bytes.data() + f->position, static_cast<size_t>(got));
    f->position += got;
    return got;
}

bool mem_seek(plat::File* file, int64_t position) {
    as_mem(file)->position = position;
    return true;
}

int64_t mem_tell(plat::File* file) { return as_mem(file)->position; }

int64_t mem_size(plat::File* file) { return static_cast<int64_t>(as_mem(file)->bytes.size()); }

bool mem_exists(const char* path) { return memfs_find(path) != nullptr; }

const FileOps MEM_OPS = {mem_open, mem_close, mem_read, mem_seek, mem_tell, mem_size, mem_exists};

uint32_t fake_ms = 0;
uint32_t fake_step = 0;

// Returns the time before the step, so the first reading is exactly the start value: start 100 and
// step 5 read 100, 105, 110. A step of 0 freezes the clock.
uint32_t fake_clock() {
    const uint32_t now = fake_ms;
    fake_ms += fake_step;
    return now;
}

void append_script(Bytes& out, const std::string& text) {
    // The length counts the terminating zero: "ab" is written as length 3 and three bytes, an
    // empty script as length 1 and a single zero.
    append_le32(out, static_cast<uint32_t>(text.size() + 1));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

}  // namespace

void memfs_reset() { files.clear(); }

// Names are stored in upper case and duplicates are not refused. memfs_find returns the first
// match, so a second file of the same name stays hidden until memfs_reset.
MemFile& memfs_add(const std::string& name, Bytes bytes) {
    files.push_back(MemFile{});
    files.back().name = upper(name);
    files.back().bytes = std::move(bytes);
    return files.back();
}

MemFile* memfs_find(const std::string& name) {
    for (MemFile& f : files) {
        if (f.name == upper(name)) return &f;
    }
    return nullptr;
}

void memfs_install() { file_ops_use(&MEM_OPS); }

// The readers' open files are memory files: they are closed through the
// memory table before the platform's comes back.
void memfs_uninstall() {
    // The check lets this run when the memory table is not in place, as at the first
    // engine_fixture_reset; the readers are then left alone.
    if (file_ops == &MEM_OPS) {
        stream_close();
        clip_file_close();
    }
    file_ops_use(nullptr);
}

void append_le32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The body is built first because the header in front of it carries the total size. With three
// empty scripts and no payload the body is 12 bytes of words plus 3 x 5 bytes of scripts, 27 in
// all, and the size word is 27 + RECORD_HEADER_BYTES.
Bytes record_bytes(const TestRecord& record) {
    Bytes body;
    append_le32(body, static_cast<uint32_t>(record.dispatch_time));
    append_le32(body, static_cast<uint32_t>(record.expiry));
    append_le32(body, static_cast<uint32_t>(record.size_word));
    append_script(body, record.unload_script);
    append_script(body, record.load_condition);
    append_script(body, record.load_action);
    body.insert(body.end(), record.payload.begin(), record.payload.end());
    Bytes out;
    // The tag needs at least four characters; further ones are not written.
    out.insert(out.end(), record.tag.begin(), record.tag.begin() + 4);
    append_le32(out, static_cast<uint32_t>(body.size() + RECORD_HEADER_BYTES));
    append_le32(out, static_cast<uint32_t>(record.parameter));
    append_le32(out, static_cast<uint32_t>(record.read_time));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A length that is already a multiple of 2048, zero included, is left as it is; 2049 bytes grow to
// 4096.
Bytes pad_to_blocks(Bytes bytes) {
    while (bytes.size() % 2048 != 0) bytes.push_back(0);
    return bytes;
}

Bytes stream_bytes(const std::vector<TestRecord>& records, bool end_tag) {
    Bytes out;
    for (const TestRecord& r : records) {
        const Bytes b = record_bytes(r);
        out.insert(out.end(), b.begin(), b.end());
    }
    if (end_tag) out.insert(out.end(), RECORD_HEADER_BYTES, 0);
    return pad_to_blocks(std::move(out));
}

void fake_clock_install(uint32_t start_ms, uint32_t step_ms) {
    fake_ms = start_ms;
    fake_step = step_ms;
    clock_set_source(fake_clock);
}

void fake_clock_uninstall() { clock_set_source(nullptr); }

int allocated_blocks() {
    int n = 0;
    for (int i = 0; i < heap_descriptor_count(); ++i) n += heap_table[i].state == HEAP_ALLOCATED;
    return n;
}

// The order matters around the files. memfs_uninstall comes first, while the memory files still
// exist, since a reader left open by an earlier test holds a pointer into the deque. memfs_reset
// destroys them later, once the readers are closed, and the empty table is then installed for the
// coming test.
void engine_fixture_reset() {
    game_register_hooks();
    build_select_index(0);
    memfs_uninstall();
    stream_close();
    clip_reset();
    stream_reset();
    // The pool's block lies in the arena, so the pointer must not outlive heap_reset.
    object_pool = nullptr;
    heap_reset();
    resident_list_init();
    std::memset(fixture_player_ints, 0, sizeof fixture_player_ints);
    script_vars_init(fixture_player_ints);
    game_state = GAME_STATE_LOADING;
    quit_requested = 0;
    the_player = nullptr;
    player_source_record = nullptr;
    course_current = nullptr;
    video_reset();
    hud_init();
    radar_reset();
    memfs_reset();
    memfs_install();
    fake_clock_uninstall();
}

// The memory files themselves are not cleared here: references from memfs_add remain valid until
// the next reset.
void engine_fixture_teardown() {
    resident_list_free_all();
    resident_list_drop_retired();
    video_reset();
    clip_reset();
    fake_clock_uninstall();
    memfs_uninstall();
    end_fade_ticks = 0;
    game_state = GAME_STATE_NONE;
    quit_requested = 0;
    build_select_index(0);
}

// The returned file lets a test inject read failures after the open. Call it once per reset,
// because the fixed path would make a second file hidden behind the first.
MemFile& fixture_open_stream(Bytes bytes) {
    static constexpr char STREAM_PATH[] = "\\BRASSLAR\\MISSION.TMP";
    MemFile& f = memfs_add(STREAM_PATH, std::move(bytes));
    stream_open(STREAM_PATH);
    stream_reset(true);
    return f;
}

// The limit ends the loop for a stream that never runs dry. A result equal to limit can mean
// either outcome, so test stream_exhausted to tell them apart.
int fixture_run_stream(int limit) {
    int n = 0;
    while (!stream_exhausted() && n < limit) {
        stream_dispatch(player_course_position());
        ++n;
    }
    return n;
}

void fixture_set_course_position(int32_t position) {
    the_player = &player_record;
    player_record.course_position = position;
}

// Everything sits in one arena block: the StreamRecord, the script with its zero, then the
// payload. For unload "ab" and 5 payload bytes, script is 3, body is 8 and the payload starts at
// body + 3, so it has no particular alignment.
StreamRecord* make_record(const char (&tag)[5], int32_t id, int32_t expiry, const std::string& unload,
                          const Bytes& payload) {
    const uint32_t script = static_cast<uint32_t>(unload.size() + 1);
    const uint32_t body = script + static_cast<uint32_t>(payload.size());
    auto* r = static_cast<StreamRecord*>(mem_alloc(sizeof(StreamRecord) + body, MEM_MODE_ARENA));
    std::memset(r, 0, sizeof(StreamRecord));
    std::memcpy(record_body(r), unload.c_str(), script);
    if (!payload.empty()) std::memcpy(record_body(r) + script, payload.data(), payload.size());
    r->tag = chunk_tag(tag);
    r->parameter = id;
    r->expiry = expiry;
    r->unload_argument = 1;
    // Points into the record's own block, as payload does, so a byte copy of the record would
    // still refer to this one.
    r->unload_script = reinterpret_cast<const char*>(record_body(r));
    r->load_condition = r->load_action = "";
    r->payload = record_body(r) + script;
    r->payload_length = static_cast<uint32_t>(payload.size());
    r->body_length = body;
    return r;
}
