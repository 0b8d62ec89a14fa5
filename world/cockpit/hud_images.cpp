// The cockpit's picture records: each is checked, then held in place of
// the one before (whose record goes back to the arena).
#include <algorithm>
#include <cstdint>

#include "engine/build/build_settings.h"
#include "engine/flags/dashboard.h"
#include "engine/flags/shell_flags.h"
#include "engine/frame/frame.h"
#include "engine/maths/byte_order.h"
#include "engine/memory/mem.h"
#include "engine/stream/record.h"
#include "platform/trace.h"
#include "render/colour/colour.h"
#include "render/image/image.h"
#include "render/image/payload.h"
#include "render/image/sprite_colour.h"
#include "world/cockpit/hud.h"

// A record that is not null is owned here and must go back through release or
// hud_release_monitor_picture. The cels of loaded sprite pictures point at sprites inside these
// same variables, so a plain copy of one would still refer to the original.
HudImage cockpit_image{};
HudImage crosshair_image{};
HudImage goal_image{};
LaserImage laser_image{};
MonitorPicture monitor_picture{};

namespace {

// Far enough off the screen that nothing shows, near enough that a
// position in pixels still fits a 16.16 word.
constexpr int64_t POSITION_LIMIT_PIXELS = 1 << 14;

// Takes a value already in 16.16, in 64 bits. A cel 40000 pixels wide centred on 320 would start
// at -19680 and is held at -16384, where the plain cast would still fit but much larger sizes
// would not.
Fixed fixed_position(int64_t pixels_16_16) {
    constexpr int64_t limit = POSITION_LIMIT_PIXELS << FIX_SHIFT;
    return static_cast<Fixed>(std::clamp(pixels_16_16, -limit, limit));
}

// The cel of the payload with its last "PDAT" checked as a sprite of the
// given frames.
bool read_sprite_image(const StreamRecord* record, uint32_t frames, CelControlBlock* cel, SpriteView* sprite) {
    if (!image_find_chunks(record->payload, record->payload_length, cel) || cel->pixels == nullptr) return false;
    // The sprite view wants writable bytes, since its colours are converted after loading.
    auto* bytes = const_cast<uint8_t*>(static_cast<const uint8_t*>(cel->pixels));
    return sprite_view_init(sprite, bytes, cel->pixel_bytes, frames) == 1;
}

void trace_refused(const StreamRecord* record, const char* why) {
    plat::trace("cockpit", "picture \"%s\" %d refused: %s", chunk_tag_text(record->tag).text,
                static_cast<int>(record->parameter), why);
}

void release(HudImage* image) {
    // Clearing the whole image along with the record leaves no cel or sprite pointing into freed
    // memory.
    if (image->record != nullptr) mem_free(image->record);
    *image = HudImage{};
}

void release(LaserImage* image) {
    if (image->record != nullptr) mem_free(image->record);
    *image = LaserImage{};
}

// Loads a sprite picture into image, or frees the record and keeps the
// picture held before; true when it was taken.
bool load_sprite_picture(HudImage* image, StreamRecord* record, uint32_t frames) {
    // Read into locals so that a refused record leaves the picture on show untouched.
    CelControlBlock cel;
    SpriteView sprite;
    if (!read_sprite_image(record, frames, &cel, &sprite)) {
        trace_refused(record, "no whole \"CCB \" and sprite \"PDAT\"");
        // The record is used up on failure as well, so a caller must not touch it after false.
        mem_free(record);
        return false;
    }
    release(image);
    image->record = record;
    image->cel = cel;
    image->sprite = sprite;
    // Has to point at the image's own sprite, not at the local one, which ends with this function.
    // The conversion below works through this pointer, so it comes after.
    image->cel.sprite = &image->sprite;
    colour_convert_sprite(&image->cel, frames);
    return true;
}

// At most 9 ages, no more than the "ANIM" item declares (all "PDAT" items
// without one) nor than there are "PDAT" items; 0 when any of them is not
// a sprite with the two bolt sides.
int32_t read_laser_frames(const StreamRecord* record, CelControlBlock* cel, SpriteView* frames) {
    // A value that marks "no item found": image_find_frame leaves count as it was when there is no
    // "ANIM", and a declared count of 0 stays distinct from that.
    constexpr int32_t NO_ANIM_ITEM = INT32_MIN;
    int32_t count = NO_ANIM_ITEM;
    if (!image_find_frame(record->payload, record->payload_length, 1, cel, &count, nullptr)) return 0;
    const int32_t items = image_count_frames(record->payload, record->payload_length);
    if (count == NO_ANIM_ITEM) count = items;
    // With 12 declared and 7 items present the result is 7; with 12 of each it is 9, the size of
    // the frames array.
    count = std::min({count, items, LASER_FRAMES_MAX});
    uint32_t offset = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t bytes = 0;
        // offset carries the search position from one call to the next, so each turn finds the
        // following "PDAT".
        const uint8_t* body = chunk_find_next(record->payload, record->payload_length, TAG_PDAT, &offset, &bytes);
        if (body == nullptr || !sprite_view_init(&frames[i], const_cast<uint8_t*>(body), bytes, LASER_BOLT_SIDES)) {
            return 0;
        }
    }
    // A negative declared count skips the loop and comes back as 0, which the caller refuses.
    return std::max(count, 0);
}

}  // namespace

void hud_load_cockpit(StreamRecord* record) {
    if (!load_sprite_picture(&cockpit_image, record, COCKPIT_FRAMES)) return;
    // y is left out because draw_cockpit_sprite sets it at each draw, differently for the frame
    // and the dashboard.
    cockpit_image.cel.x = 0;
    dashboard_request_redraw();
}

void hud_load_crosshair(StreamRecord* record) {
    if (!load_sprite_picture(&crosshair_image, record, CROSSHAIR_FRAMES)) return;
    const CockpitLayout layout = cockpit_layout();
    CelControlBlock& cel = crosshair_image.cel;
    // Puts the cel's centre on the aim point: 32 pixels wide at aim 320 starts at 304. Widening
    // before the shift keeps large sizes from overflowing.
    cel.x = fixed_position(int64_t{layout.aim_x} - (int64_t{cel.width} << FIX_SHIFT) / 2);
    cel.y = fixed_position(int64_t{layout.aim_y} - (int64_t{cel.height} << FIX_SHIFT) / 2);
}

void hud_load_laser_frames(StreamRecord* record) {
    CelControlBlock cel;
    SpriteView frames[LASER_FRAMES_MAX];
    const int32_t count = read_laser_frames(record, &cel, frames);
    if (count == 0) {
        trace_refused(record, "no frame that is a sprite of the two bolt sides");
        mem_free(record);
        return;
    }
    // Only now, with every age checked, does the old image go.
    release(&laser_image);
    laser_image.record = record;
    laser_image.frame_count = count;
    for (int32_t i = 0; i < count; ++i) {
        laser_image.frames[i] = frames[i];
        // A throwaway cel, there because the conversion takes one. The result stays, as the sprite
        // it points at belongs to laser_image.
        CelControlBlock age{};
        age.sprite = &laser_image.frames[i];
        colour_convert_sprite(&age, LASER_BOLT_SIDES);
    }
    laser_image.cel = cel;
    laser_image.cel.sprite = &laser_image.frames[0];
    const CockpitLayout layout = cockpit_layout();
    // The aim point itself, without the half-size offset the crosshair gets.
    laser_image.cel.x = layout.aim_x;
    laser_image.cel.y = layout.aim_y;
}

void hud_load_goal_picture(StreamRecord* record) {
    if (!load_sprite_picture(&goal_image, record, GOAL_FRAMES)) return;
    const ScreenBox monitor = cockpit_layout().monitor;
    // The goal picture's corner goes on the monitor window's corner.
    goal_image.cel.x = monitor.x * FIX_ONE;
    goal_image.cel.y = monitor.y * FIX_ONE;
}

void hud_load_monitor_picture(StreamRecord* record) {
    CelControlBlock cel;
    // A larger picture is accepted and its surplus ignored; a smaller one would make the copy loop
    // read past its pixels.
    if (!image_find_chunks(record->payload, record->payload_length, &cel) || cel.pixels == nullptr ||
        cel.pixel_bytes < MONITOR_PICTURE_BYTES) {
        mem_free(record);
        return;
    }
    hud_release_monitor_picture();
    // Runs while no picture is held, so a forced step cannot land on PICTURE mode. The new record
    // and serial follow, and the next update sees them as a new picture.
    hud_update_display_mode(1);
    const int32_t ticks =
        game_state == GAME_STATE_PLAYING ? MONITOR_PICTURE_TICKS_PLAYING : MONITOR_PICTURE_TICKS_OTHERWISE;
    // Loaded in play at clock 1000, it expires after 1600. The cap stops a late clock from
    // wrapping to a negative expiry, which would drop the picture at once.
    monitor_picture.expiry = static_cast<int32_t>(std::min<int64_t>(int64_t{game_clock} + ticks, INT32_MAX));
    monitor_picture.record = record;
    ++monitor_picture.serial;
    const auto* bytes = static_cast<const uint8_t*>(cel.pixels);
    // Read byte by byte as little-endian, so the machine's own order and the payload's alignment
    // do not matter. From here on drawing uses this copy, and the record marks that a picture is
    // held.
    for (int i = 0; i < VIDEO_FRAME_PIXELS; ++i) monitor_picture.pixels[i] = load_le_u16(bytes + 2 * i);
    // The 8-bit builds keep Colour555 and map it when drawing.
    if (build->pixel_bytes == PIXELS_16) colour_convert_buffer_565(monitor_picture.pixels, VIDEO_FRAME_PIXELS);
}

void hud_release_images() {
    // The monitor picture is not among these; hud_shutdown releases it separately.
    release(&cockpit_image);
    release(&crosshair_image);
    release(&goal_image);
    release(&laser_image);
}

void hud_forget_images() {
    cockpit_image = HudImage{};
    crosshair_image = HudImage{};
    goal_image = HudImage{};
    laser_image = LaserImage{};
    // Only the record is dropped here; hud_init resets the serial itself.
    monitor_picture.record = nullptr;
}

const SpriteView* hud_laser_frame(int32_t age, uint32_t side) {
    if (age < 0 || age >= laser_image.frame_count || side >= LASER_BOLT_SIDES) return nullptr;
    // Both sides of an age share one sprite, so asking for the right bolt also changes what an
    // earlier pointer to the left one shows. Draw one side before asking for the other.
    laser_image.frames[age].current_frame = side;
    return &laser_image.frames[age];
}
