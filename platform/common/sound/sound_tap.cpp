/*
 * Copies 16-bit stereo frames to two independent sinks: a WAV file on disk and a vector in memory.
 * tap_write feeds whichever is switched on, and both can run at once. The WAV header is written
 * twice, with a zero size on opening and with the final size on closing, so tap_close_wav must run
 * for the file to state its length. The state is file-wide and has no lock of its own.
 */
#include "platform/common/sound/sound_tap.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/common/system/setting_file.h"
#include "platform/sound.h"

namespace plat {
namespace {

constexpr uint32_t WAV_HEADER_BYTES = 44;
constexpr uint16_t TAP_CHANNELS = 2;
constexpr uint16_t TAP_BITS = 16;
constexpr uint32_t TAP_FRAME_BYTES = TAP_CHANNELS * TAP_BITS / 8;
// A WAV file's sizes are 32-bit: stop writing before they would wrap.
constexpr uint64_t WAV_DATA_LIMIT = 0xFFFFFFFFull - WAV_HEADER_BYTES;

FILE* wav = nullptr;
uint64_t wav_data_bytes = 0;
bool capturing = false;
std::vector<int16_t> captured;

void put_u16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void write_header(uint32_t data_bytes) {
    uint8_t h[WAV_HEADER_BYTES];
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first eight bytes: 400 data bytes give 400 + 44 - 8 = 436.
    put_u32(h + 4, data_bytes + WAV_HEADER_BYTES - 8);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_u32(h + 16, 16);
    put_u16(h + 20, WAVE_FORMAT_PCM);
    put_u16(h + 22, TAP_CHANNELS);
    put_u32(h + 24, SOUND_RATE);
    put_u32(h + 28, SOUND_RATE * TAP_FRAME_BYTES);
    put_u16(h + 32, TAP_FRAME_BYTES);
    put_u16(h + 34, TAP_BITS);
    std::memcpy(h + 36, "data", 4);
    put_u32(h + 40, data_bytes);
    std::fseek(wav, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, wav);
    // Back to the end, so that samples written next follow the data instead of overwriting it.
    std::fseek(wav, 0, SEEK_END);
}

void write_wav(const int16_t* samples, int frames) {
    uint8_t bytes[4096];
    int done = 0;
    while (done < frames && wav_data_bytes + TAP_FRAME_BYTES <= WAV_DATA_LIMIT) {
        // One pass takes at most 4096 / 4 = 1024 frames, what the byte buffer holds.
        const int n = std::min<int>(frames - done, sizeof bytes / TAP_FRAME_BYTES);
        for (int i = 0; i < 2 * n; ++i) {
            put_u16(bytes + 2 * i, samples ? static_cast<uint16_t>(samples[2 * done + i]) : 0);
        }
        std::fwrite(bytes, TAP_FRAME_BYTES, static_cast<size_t>(n), wav);
        wav_data_bytes += uint64_t{TAP_FRAME_BYTES} * static_cast<uint64_t>(n);
        done += n;
    }
}

}  // namespace

bool tap_open_wav(const std::string& path, std::string* why) {
    tap_close_wav();
    const int fd = setting_file_open(path, SettingWrite::Truncate, SettingPipes::Refused, why);
    if (fd < 0) return false;
    wav = fdopen(fd, "wb");
    if (!wav) {
        // A failed fdopen does not take over the descriptor, so it is still ours to close.
        close(fd);
        *why = "cannot be written";
        return false;
    }
    wav_data_bytes = 0;
    // Reserves the 44 bytes that tap_close_wav later overwrites; samples start right after them.
    write_header(0);
    return true;
}

void tap_close_wav() {
    if (!wav) return;
    write_header(static_cast<uint32_t>(wav_data_bytes));
    std::fclose(wav);
    wav = nullptr;
}

void tap_capture(bool on) {
    capturing = on;
    if (!on) captured.clear();
}

std::vector<int16_t> tap_take_capture() {
    std::vector<int16_t> out;
    // The swap leaves the store empty while capturing goes on, so each take returns only what came
    // since the last one.
    out.swap(captured);
    return out;
}

bool tap_active() { return wav || capturing; }

void tap_write(const int16_t* samples, int frames) {
    if (frames <= 0) return;
    if (wav) write_wav(samples, frames);
    if (capturing) {
        if (samples) {
            captured.insert(captured.end(), samples, samples + 2 * frames);
        } else {
            captured.resize(captured.size() + 2 * static_cast<size_t>(frames), 0);
        }
    }
}

}  // namespace plat
