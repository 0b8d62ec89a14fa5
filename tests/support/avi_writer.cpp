/*
 * Builds a whole AVI file as one byte string, from the inside out: a part is finished first, so
 * its size is known when the chunk header around it is written. avi_bytes turns the layout's
 * streams into the header list and its chunks into the 'movi' list, both framed by the same chunk
 * and list helpers. The format and frame builders make strings that a caller stores in a stream's
 * format or a chunk's data before that call. Values are written as given, with no check that they
 * agree.
 */
#include "tests/support/avi_writer.h"

namespace test_support {
namespace {

std::string chunk(const std::string& id, const std::string& data) {
    std::string out = id + le32(static_cast<uint32_t>(data.size())) + data;
    // RIFF chunks start at even offsets, so an odd body gets a zero byte that its size does not
    // count: 3 data bytes give a size of 3 and 12 bytes in all.
    if (data.size() & 1) out.push_back('\0');
    return out;
}

std::string list(const std::string& type, const std::string& body) { return chunk("LIST", type + body); }

std::string stream_header(const AviStream& s) {
    // A longer handler is cut to four bytes, but type must have exactly four and handler at least
    // four, or the later fields shift.
    std::string h = s.type + s.handler.substr(0, 4);
    h += le32(0) + le16(0) + le16(0);  // flags, priority, language
    h += le32(s.initial_frames) + le32(s.scale) + le32(s.rate) + le32(0) + le32(s.length);
    h += le32(0) + le32(0xFFFFFFFF) + le32(s.sample_size);
    h += le16(0) + le16(0) + le16(0) + le16(0);  // frame rectangle
    return h;
}

// Holds for 0 to 99 only; stream 3 with kind "dc" gives the chunk id "03dc".
std::string two_digits(int n) {
    return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

}  // namespace

// Bits above the low 16 are dropped, which le32 relies on when it passes the whole word for its
// low half.
std::string le16(uint32_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

std::string le32(uint32_t v) { return le16(v) + le16(v >> 16); }

std::string avi_bytes(const AviLayout& layout) {
    std::string avih(56, '\0');
    // The stream count sits at byte 24 of the main header; the other fields stay zero.
    avih.replace(24, 4, le32(static_cast<uint32_t>(layout.streams.size())));
    std::string header = chunk("avih", avih);
    for (const AviStream& s : layout.streams) {
        header += list("strl", chunk("strh", stream_header(s)) + chunk("strf", s.format));
    }
    std::string movi;
    for (const AviChunk& c : layout.chunks) {
        const std::string one = chunk(two_digits(c.stream) + c.kind, c.data);
        movi += c.in_rec_list ? list("rec ", one) : one;
    }
    return chunk("RIFF", "AVI " + list("hdrl", header) + chunk("JUNK", std::string(6, '\0')) + list("movi", movi));
}

std::string avi_bitmap_format(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                              const std::vector<uint32_t>& palette) {
    std::string f = le32(40) + le32(static_cast<uint32_t>(width)) + le32(static_cast<uint32_t>(height));
    f += le16(1) + le16(bits) + le32(compression) + le32(0) + le32(0) + le32(0);
    f += le32(static_cast<uint32_t>(palette.size())) + le32(0);
    // The mask clears the top byte, so 0x00112233 is stored as 33 22 11 00.
    for (uint32_t c : palette) f += le32(c & 0xFFFFFF);
    return f;
}

std::string avi_wave_format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t block_align, uint16_t bits,
                            const std::string& extra) {
    // Below 8 bits a block packs many samples, so the rate comes from the sample bits: 22050 * 2 *
    // 4 / 8 = 22050 for the IMA format, where rate * block_align would be 1024 times that.
    const uint32_t bytes_per_second = bits >= 8 ? rate * block_align : rate * channels * bits / 8;
    return le16(tag) + le16(channels) + le32(rate) + le32(bytes_per_second) + le16(block_align) + le16(bits) +
           le16(static_cast<uint32_t>(extra.size())) + extra;
}

// The 1017 follows from the block size: 8 of the 1024 bytes are channel heads with one sample
// each, and the other 1016 bytes hold 1016 four-bit codes a channel.
std::string avi_ima_format() { return avi_wave_format(0x11, 2, 22050, 1024, 4, le16(1017)); }

std::string avi_ima_silent_block(uint32_t bytes) { return std::string(bytes, '\0'); }

std::string avi_rgb555_frame(int width, int height, const std::function<uint16_t(int, int)>& pixel) {
    // Rounds the row up to a multiple of 4: 3 pixels take 6 bytes and are stored in 8.
    const int row = (width * 2 + 3) / 4 * 4;
    std::string out;
    for (int y = height - 1; y >= 0; --y) {
        std::string r;
        for (int x = 0; x < width; ++x) r += le16(pixel(x, y));
        r.resize(static_cast<size_t>(row), '\0');
        out += r;
    }
    return out;
}

std::string avi_pal8_frame(int width, int height, const std::function<uint8_t(int, int)>& pixel) {
    const int row = (width + 3) / 4 * 4;
    std::string out;
    for (int y = height - 1; y >= 0; --y) {
        std::string r;
        for (int x = 0; x < width; ++x) r.push_back(static_cast<char>(pixel(x, y)));
        r.resize(static_cast<size_t>(row), '\0');
        out += r;
    }
    return out;
}

AviStream avi_ima_stream(uint32_t initial_frames) {
    AviStream s;
    s.type = "auds";
    s.initial_frames = initial_frames;
    // Scale, rate and length keep AviStream's defaults of 1, 15 and 0; they are not derived from
    // the sound format.
    s.sample_size = 1024;
    s.format = avi_ima_format();
    return s;
}

}  // namespace test_support
