/*
 * Turns the raw format bytes that the RIFF walk stored for a stream into checked records for the
 * decoders and the block index. Both readers reset the output first and fill it only once the
 * checks have passed, so a false return leaves default values. Sizes stored in the record are
 * limited to the bytes present before anything is read through them.
 */
#include "platform/movie/movie_format.h"

#include <algorithm>
#include <cstdlib>

namespace plat {
namespace {

constexpr uint32_t BITMAP_HEADER_BYTES = 40;
constexpr uint32_t BITMAP_BITS_MAX = 64;
constexpr uint32_t PALETTE_ENTRY_BYTES = 4;
constexpr uint32_t PALETTE_ENTRIES_MAX = 256;
constexpr uint32_t PALETTE_BITS_MAX = 8;
constexpr uint32_t WAVE_FORMAT_BYTES = 14;     // WAVEFORMAT
constexpr uint32_t PCM_FORMAT_BYTES = 16;      // PCMWAVEFORMAT
constexpr uint32_t WAVE_FORMAT_EX_BYTES = 18;  // WAVEFORMATEX
constexpr uint32_t EXTENSIBLE_EXTRA_BYTES = 22;
// Counted from the start of the record: 18 bytes of WAVEFORMATEX, then 6 of the extension before
// the sub-format.
constexpr uint32_t EXTENSIBLE_SUBFORMAT_AT = 24;

// The bytes of one PCM sample frame, or 0 for a size PCM never has.
uint32_t pcm_frame_bytes(const AudioFormat& f) {
    const bool pcm = f.tag == WAVE_TAG_PCM && (f.bits_per_sample == 8 || f.bits_per_sample == 16 ||
                                               f.bits_per_sample == 24 || f.bits_per_sample == 32);
    const bool flt = f.tag == WAVE_TAG_FLOAT && (f.bits_per_sample == 32 || f.bits_per_sample == 64);
    // 16-bit stereo gives 2 * 2 = 4. With 0, the caller keeps the record's own alignment.
    return pcm || flt ? f.channels * (f.bits_per_sample / 8) : 0;
}

}  // namespace

bool movie_video_format(const RiffStream& stream, VideoFormat* out) {
    *out = VideoFormat{};
    const std::vector<uint8_t>& f = stream.format;
    if (f.size() < BITMAP_HEADER_BYTES) return false;
    const uint32_t header_bytes = riff_le32(f.data());
    const int32_t width = static_cast<int32_t>(riff_le32(f.data() + 4));
    const int32_t height = static_cast<int32_t>(riff_le32(f.data() + 8));
    const uint16_t bits = riff_le16(f.data() + 14);
    // The palette starts at header_bytes, so the upper bound also keeps the subtraction for room
    // below from wrapping.
    if (header_bytes < BITMAP_HEADER_BYTES || header_bytes > f.size()) return false;
    // Height may be negative for top-down rows. Bounding it on both sides here means std::abs
    // never sees the one value it cannot negate.
    if (width < 1 || width > MOVIE_SOURCE_SIZE_MAX || height == 0 || height < -MOVIE_SOURCE_SIZE_MAX ||
        height > MOVIE_SOURCE_SIZE_MAX || bits == 0 || bits > BITMAP_BITS_MAX) {
        return false;
    }
    out->width = width;
    out->height = std::abs(height);
    out->bottom_up = height > 0;
    out->bits_per_pixel = bits;
    out->compression = riff_le32(f.data() + 16);
    // Starts at byte 40 even if the header claims to be longer, so extra can also hold the colour
    // table.
    out->extra.assign(f.begin() + BITMAP_HEADER_BYTES, f.end());
    if (bits <= PALETTE_BITS_MAX) {
        const uint32_t used = riff_le32(f.data() + 32);
        const uint32_t room = static_cast<uint32_t>((f.size() - header_bytes) / PALETTE_ENTRY_BYTES);
        // A count of 0 means the full table for the depth: 8 bits want 256 entries, but a record
        // with 16 bytes after its header has room for 4 and yields 4.
        const uint32_t wanted = used ? used : 1u << bits;
        const uint32_t entries = std::min({wanted, room, PALETTE_ENTRIES_MAX});
        for (uint32_t i = 0; i < entries; ++i) out->palette.push_back(riff_le32(f.data() + header_bytes + 4 * i));
    }
    return true;
}

bool movie_audio_format(const RiffStream& stream, AudioFormat* out) {
    *out = AudioFormat{};
    const std::vector<uint8_t>& f = stream.format;
    if (f.size() < WAVE_FORMAT_BYTES) return false;
    AudioFormat a;
    a.tag = riff_le16(f.data());
    a.channels = riff_le16(f.data() + 2);
    a.rate = riff_le32(f.data() + 4);
    a.bytes_per_second = riff_le32(f.data() + 8);
    a.block_bytes = riff_le16(f.data() + 12);
    // The 14-byte record ends before this field; 0 then matches no PCM size.
    a.bits_per_sample = f.size() >= PCM_FORMAT_BYTES ? riff_le16(f.data() + 14) : 0;
    if (f.size() >= WAVE_FORMAT_EX_BYTES) {
        // An overlong cbSize is cut to what is there: 22 claimed in a 30-byte record gives 12.
        const uint32_t extra =
            std::min<uint32_t>(riff_le16(f.data() + 16), static_cast<uint32_t>(f.size()) - WAVE_FORMAT_EX_BYTES);
        a.extra.assign(f.begin() + WAVE_FORMAT_EX_BYTES, f.begin() + WAVE_FORMAT_EX_BYTES + extra);
        // 22 extra bytes mean at least 40 in all, so the read at 24 is in range.
        if (a.tag == WAVE_TAG_EXTENSIBLE && extra >= EXTENSIBLE_EXTRA_BYTES) {
            a.tag = riff_le16(f.data() + EXTENSIBLE_SUBFORMAT_AT);
        }
    }
    if (a.channels < 1 || a.channels > AUDIO_CHANNELS_MAX || a.rate < AUDIO_RATE_MIN || a.rate > AUDIO_RATE_MAX) {
        return false;
    }
    // PCM is read in whole sample frames whatever the record's alignment says.
    if (const uint32_t frame = pcm_frame_bytes(a)) a.block_bytes = frame;
    if (a.block_bytes == 0) return false;
    *out = std::move(a);
    return true;
}

}  // namespace plat
