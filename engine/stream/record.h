// Records of the mission stream: the chunk tag, the 16-byte header on disk
// and the record in memory.
#pragma once

#include <cstddef>
#include <cstdint>

// Four ASCII characters in file order, compared as one little-endian word.
using ChunkTag = uint32_t;

constexpr ChunkTag chunk_tag(const char (&text)[5]) {
    return uint32_t{static_cast<uint8_t>(text[0])} | uint32_t{static_cast<uint8_t>(text[1])} << 8 |
           uint32_t{static_cast<uint8_t>(text[2])} << 16 | uint32_t{static_cast<uint8_t>(text[3])} << 24;
}

// A tag as text for messages and the trace: its four characters, each
// byte outside printable ASCII shown as '?'.
struct ChunkTagText {
    char text[5];
};

constexpr ChunkTagText chunk_tag_text(ChunkTag tag) {
    ChunkTagText out{};
    for (int k = 0; k < 4; ++k) {
        const auto byte = static_cast<uint8_t>(tag >> (8 * k));
        out.text[k] = byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
    }
    return out;
}

constexpr ChunkTag TAG_END_OF_STREAM = 0;
constexpr ChunkTag TAG_STRM = chunk_tag("STRM");
constexpr ChunkTag TAG_CCTR = chunk_tag("Cctr");
constexpr ChunkTag TAG_CPTC = chunk_tag("Cptc");

// On disk, little-endian.
struct RecordHeader {
    ChunkTag tag;       // 0 ends the stream
    uint32_t length;    // the whole record, these 16 bytes included
    int32_t parameter;  // resident records: the record's id
    int32_t read_time;  // the course position before which the body is not read
};
static_assert(sizeof(RecordHeader) == 16);

constexpr uint32_t RECORD_HEADER_BYTES = 16;
// Dispatch time, expiry, size word and the three script counts.
constexpr uint32_t RECORD_BODY_FIXED_BYTES = 24;
constexpr uint32_t RECORD_MIN_LENGTH = RECORD_HEADER_BYTES + RECORD_BODY_FIXED_BYTES;

// Body word offsets.
constexpr uint32_t BODY_DISPATCH_TIME = 0;
constexpr uint32_t BODY_EXPIRY = 4;
constexpr uint32_t BODY_SIZE_WORD = 8;
constexpr uint32_t BODY_SCRIPT_A_COUNT = 12;

struct StreamRecord;
using RecordFreeCallback = void (*)(StreamRecord* record);

// One arena block: these head fields, then the body exactly as read. The
// words of the body's fixed part and the script addresses are decoded into
// the head once, when the body is complete; scripts and payload are used
// in place.
struct alignas(8) StreamRecord {
    const uint8_t* payload;
    intptr_t user_word;       // the handler's own (0 when read)
    int32_t unload_argument;  // what the unload script receives (1 when read)
    uint32_t use_count;       // holders of a resident record
    RecordFreeCallback free_callback;
    // Runs when the record's memory goes: at its free, or at the last
    // release of a record freed while held. What a handler built for the
    // record and its holders read (a model's native view) goes here.
    RecordFreeCallback release_callback;
    StreamRecord* next;
    StreamRecord* prev;
    ChunkTag tag;
    int32_t parameter;
    uint32_t payload_length;
    uint32_t body_length;
    int32_t read_time;           // from the header
    int32_t dispatch_time;       // body word 0
    int32_t expiry;              // body word 1
    int32_t size_word;           // body word 2 (taken over on a merge)
    const char* unload_script;   // script A
    const char* load_condition;  // script B
    const char* load_action;     // script C
    // Holders of the memory only (objects not yet swept), in the head's
    // reserved word: unlike uses they do not hold back expiry, but the
    // memory stays until the last goes.
    uint32_t pin_count;
    uint32_t list_flags;  // RecordListFlag
};

enum RecordListFlag : uint32_t {
    RECORD_RESIDENT = 1,  // on the resident list
    RECORD_FREEING = 2,   // resident_record_free has begun
    RECORD_RETIRED = 4,   // unloaded while held; the memory goes with the last use
};

inline uint8_t* record_body(StreamRecord* record) { return reinterpret_cast<uint8_t*>(record) + sizeof(StreamRecord); }
