// "Caph" payloads in their file layout for the unit tests: a "tAPH" header
// with its count in word 2 and the "aAPH" segments {z, x, length}.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/maths/fix.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/world_fixture.h"

struct TestSegment {
    Fixed z, x, length;
};

// count: the header's count (none: the number of segments). lead: bytes of
// an item put before the two, so the segments lie at an odd offset.
inline Bytes caph_payload(const std::vector<TestSegment>& segments, std::optional<int32_t> count = std::nullopt,
                          uint32_t lead = 1) {
    Bytes out;
    if (lead > 0) out = item_bytes("pADD", 0, Bytes(lead, 0xEE));
    Bytes header;
    for (int32_t w : {0x11, 0x22, count.value_or(static_cast<int32_t>(segments.size()))}) {
        append_le32(header, static_cast<uint32_t>(w));
    }
    Bytes body;
    for (const TestSegment& s : segments) {
        for (Fixed w : {s.z, s.x, s.length}) append_le32(body, static_cast<uint32_t>(w));
    }
    const Bytes h = item_bytes("tAPH", 1, header), a = item_bytes("aAPH", 1, body);
    out.insert(out.end(), h.begin(), h.end());
    out.insert(out.end(), a.begin(), a.end());
    return out;
}

// A "Caph" record (not resident) with that payload.
inline StreamRecord* path_record(int32_t id, const Bytes& payload, int32_t expiry = 0x7FFFFFFF) {
    return make_record("Caph", id, expiry, "", payload);
}
