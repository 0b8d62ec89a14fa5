// Fuzzes the object paths: the input is four distances and a "Caph"
// payload. A follower bound to it walks by those distances (and their
// neighbours) many times, and the end point is asked from a start, so
// every count, length and direction meets the walk and its laps. The walk
// must stay on its segment and never hang.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/maths/byte_order.h"
#include "engine/stream/record.h"
#include "world/units/objpath.h"

namespace {

constexpr size_t HEAD_BYTES = 16;
constexpr int ROUNDS = 32;

void check(const PathFollower& f) {
    if (!f.path) return;
    if (f.covered < 0 || f.covered > f.segment_length || f.taken < 0 || f.taken >= f.segment_count) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < HEAD_BYTES) return 0;
    const size_t length = size - HEAD_BYTES;
    // Held in a block of exactly its size, so a read past it is seen.
    std::unique_ptr<uint8_t[]> payload(new uint8_t[length ? length : 1]);
    std::memcpy(payload.get(), data + HEAD_BYTES, length);
    StreamRecord record{};
    record.tag = TAG_CAPH;
    record.payload = payload.get();
    record.payload_length = static_cast<uint32_t>(length);

    PathFollower follower;
    objpath_init(&follower, &record);
    check(follower);
    Vec3 position{load_le_i32(data), 0, load_le_i32(data + 4)};
    int32_t segments = 0;
    for (int k = 0; k < ROUNDS; ++k) {
        const Fixed d = load_le_i32(data + 4 * (k % 4));
        objpath_advance(&follower, &position, k < 4 ? d : d ^ k, k & 1 ? &segments : nullptr);
        check(follower);
        if (position.y != 0) __builtin_trap();
    }
    PathPoint end;
    objpath_end_point(&record, {position.z, position.x}, &end);
    (void)objpath_segment_count(&record);
    return 0;
}
