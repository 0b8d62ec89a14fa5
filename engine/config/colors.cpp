#include "engine/config/colors.h"

#include "engine/build/build_settings.h"
#include "engine/config/config.h"
#include "engine/fault/fault.h"
#include "platform/files.h"
#include "platform/trace.h"

uint8_t palette_bytes[PALETTE_BYTES] = {};
uint8_t InverseColourMap[INVERSE_COLOUR_MAP_BYTES] = {};

namespace {
constexpr const char* COLORS_FILE = "\\COLORS.INF";
constexpr int VAR_CONFIG_RECORD = 5;

bool all_black(const uint8_t* palette) {
    for (int i = 0; i < PALETTE_BYTES; ++i) {
        if (palette[i] != 0) return false;
    }
    return true;
}

}  // namespace

bool colors_load() {
    char path[PATH_BYTES];
    if (!config_install_path(COLORS_FILE, path, sizeof path)) return false;
    plat::File* f = plat::file_open_read(path);
    if (!f) {
        // The 8-bit builds would draw every picture in index 0: say why
        // the game does not start.
        if (build->pixel_bytes == PIXELS_8) game_show_error("Cannot open '%s'", path);
        return false;
    }
    const int32_t record = config_script_var(VAR_CONFIG_RECORD);
    const int64_t offset = (int64_t{record} - 1) * COLORS_RECORD_BYTES;
    // Read into scratch first so a short record leaves the tables whole.
    static uint8_t scratch[PALETTE_BYTES + INVERSE_COLOUR_MAP_BYTES];
    const bool ok = record >= 1 && offset + int64_t{sizeof scratch} <= plat::file_size(f) &&
                    plat::file_seek(f, offset) &&
                    plat::file_read(f, scratch, sizeof scratch) == int64_t{sizeof scratch};
    plat::file_close(f);
    // A record of zero bytes (an unwritten file) would draw every picture
    // black: it is no palette.
    const bool black = ok && all_black(scratch);
    if (!ok || black) {
        // Only the 8-bit builds draw with the record; the 16-bit ones go on
        // without it.
        if (build->pixel_bytes == PIXELS_8) {
            game_show_error("Cannot read palette record %d of '%s'", record, path);
        } else {
            plat::trace("palette", "record %d of '%s' %s: skipped", record, path,
                        black ? "is all black" : "cannot be read");
        }
        return false;
    }
    for (int i = 0; i < PALETTE_BYTES; ++i) palette_bytes[i] = scratch[i];
    for (int i = 0; i < INVERSE_COLOUR_MAP_BYTES; ++i) InverseColourMap[i] = scratch[PALETTE_BYTES + i];
    return true;
}
