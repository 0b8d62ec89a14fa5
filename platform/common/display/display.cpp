// The display device and its surfaces: plain memory, shared by both
// backends. Only the flip's showing of the picture is the backend's.
#include "platform/display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/common/backend.h"
#include "platform/common/faults.h"

namespace plat {

// 256 colours of three bytes each; entry i starts at byte 3 * i.
struct Palette {
    uint8_t rgb[768];
};

// Pixels in memory, pitch bytes per row and height rows. A primary and its back buffer point at
// each other and are released together.
struct Surface {
    int width = 0, height = 0, bpp = 0, pitch = 0;
    std::vector<uint8_t> memory;
    // While set, lock, fill, blit and flip answer DDERR_SURFACELOST. The pixels themselves are
    // left as they were.
    bool lost = false;
    // Set from surface_lock to surface_unlock; a second lock, a fill, a blit or a flip is refused
    // meanwhile.
    bool locked = false;
    bool primary = false;
    Surface* back = nullptr;   // a primary's back buffer
    Surface* owner = nullptr;  // a back buffer's primary
    // Not owned: palette_release clears this pointer before it deletes the palette.
    Palette* palette = nullptr;
};

namespace {

constexpr int PITCH_ALIGN = 32;
constexpr int PITCH_SLACK = 32;  // pitch is never the bare row width
constexpr int MODE_MIN_WIDTH = 320, MODE_MAX_WIDTH = 1920;
constexpr int MODE_MIN_HEIGHT = 200, MODE_MAX_HEIGHT = 1440;

// Guards the device, mode, surface list and flip count. Recursive because surface_flip calls
// display_mark_all_lost, which locks it again.
std::recursive_mutex display_mutex;
bool device = false;
bool exclusive = false;
int mode_width = 0, mode_height = 0, mode_bpp = 0;
// The live surfaces, owned by this list. Pointers handed in by callers are checked against it
// before use.
std::vector<Surface*> surfaces;
uint64_t flips = 0;
// Taken before display_mutex in surface_flip; the opposite order elsewhere could deadlock. It is
// held through the backend's present, so flips are shown one at a time.
std::mutex present_mutex;
// The front surface as the last flip left it (guarded by present_mutex).
std::vector<uint8_t> present_pixels;
// The palette that went with present_pixels, under the same mutex.
Palette present_palette;

// Rounds the row up to 32 bytes and adds 32 more: 640 pixels at 8 bits give 640 + 32 = 672, and
// 321 give 352 + 32 = 384. Code that steps by width instead of pitch therefore lands in the wrong
// place.
int row_pitch(int width, int bpp) {
    const int bytes = width * (bpp / 8);
    return (bytes + PITCH_ALIGN - 1) / PITCH_ALIGN * PITCH_ALIGN + PITCH_SLACK;
}

// Makes a zero-filled surface and lists it. The caller must hold display_mutex.
Surface* surface_new(int width, int height, int bpp) {
    auto* s = new Surface;
    s->width = width;
    s->height = height;
    s->bpp = bpp;
    s->pitch = row_pitch(width, bpp);
    s->memory.assign(static_cast<size_t>(s->pitch) * static_cast<size_t>(height), 0);
    surfaces.push_back(s);
    return s;
}

// Unlists and deletes this one surface; a partner's back or owner pointer is not cleared, so
// callers must drop the pair together.
void surface_forget(Surface* s) {
    surfaces.erase(std::remove(surfaces.begin(), surfaces.end(), s), surfaces.end());
    delete s;
}

// Compares addresses only and never reads through s, so null or a released pointer simply gives
// false.
bool known(const Surface* s) { return s && std::find(surfaces.begin(), surfaces.end(), s) != surfaces.end(); }

// Trims r to the surface in place; false means nothing is left. On a surface 640 wide, left -10
// and right 20 become 0 and 20.
bool clip_rect(const Surface* s, Rect* r) {
    r->left = std::max(r->left, 0);
    r->top = std::max(r->top, 0);
    r->right = std::min(r->right, s->width);
    r->bottom = std::min(r->bottom, s->height);
    return r->left < r->right && r->top < r->bottom;
}

}  // namespace

// Only the exact value "555" turns 565 off; unset or anything else leaves it on. The environment
// is read anew on each call.
bool display_is_rgb565() {
    const char* env = std::getenv("BL_PIXEL_FORMAT");
    return !(env && std::strcmp(env, "555") == 0);
}

// One device at a time: a second call fails until dd_release.
bool dd_create() {
    std::lock_guard<std::recursive_mutex> lock(display_mutex);
    if (fault_hit("dd_create") || device) return false;
    device = true;
    flips = 0;
    return true;
}

bool dd_set_cooperative_level(Window*, uint32_t flags) {
    std::lock_guard<std::recursive_mutex> lock(display_mutex);
    if (!device || fault_hit("coop_level")) return false;
    // Both flags are required, and a later call without them withdraws exclusive again.
    // dd_set_display_mode depends on this, so the level has to be set first.
    exclusive = (flags & (DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE)) == (DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
    return true;
}

// Records the mode that later surfaces take their depth from; surfaces that already exist keep
// their size and depth.
bool dd_set_display_mode(int width, int height, int bpp) {
    std::lock_guard<std::recursive_mutex> lock(display_mutex);
    if (!device || !exclusive || fault_hit("display_mode")) return false;
    if (bpp != 8 && bpp != 16) return false;
    if (width < MODE_MIN_WIDTH || width > MODE_MAX_WIDTH || height < MODE_MIN_HEIGHT || height > MODE_MAX_HEIGHT) {
        return false;
    }
    mode_width = width;
    mode_height = height;
    mode_bpp = bpp;
    backend_ops().display_mode_set(width, height, bpp);
    return true;
}

// Deletes the surfaces newest first, without following their links. Palettes are not in the list
// and stay with their holders.
void dd_release() {
    std::lock_guard<std::recursive_mutex> lock(display_mutex);
    while (!surfaces.empty()) surface_forget(surfaces.back());
    device = false;
    exclusive = false;
    mode_width = mode_height = mode_bpp = 0;
}

// Needs a mode set before it and accepts exactly one back buffer. If the back buffer fails, the
// primary is still returned with back null; surface_back_buffer then gives null and a flip is
// refused.
Surface* dd_create_primary(int back_buffers) {
    std::lock_guard<std::recursive_mutex> lock(display_mutex);
    if (!device || mode_bpp == 0 || back_buffers != 1 || fault_hit("primary")) return nullptr;
    Surface* p = surface_new(mode_width, mode_height, mode_bpp);
    p->primary = true;
    if (!fault_hit("back_buffer")) {
        p->back = surface_new(mode_width, mode_height, mode_bpp);
        p->back->owner = p;
    }
    return p;
}

Surface* surface_back_buffer(Surface* primary) {
    std::lock_guard<std::recursive_mutex> lock(display_mutex);
    return known(primary) && primary->primary ? primary->back : nullptr;
}

// Takes the current mode's depth, as blits demand equal depths, but may be larger than the mode,
// up to the largest mode size.
Surface* dd_create_offscreen(int width, int height, bool) {
    std::lock_guard<std::recursive_mutex> lock(display_mutex);
    if (!device || mode_bpp == 0 || width < 1 || height < 1 || width > MODE_MAX_WIDTH || height > MODE_MAX_HEIGHT ||
        fault_hit("offscreen")) {
        return nullptr;
    }
    return surface_new(width, height, mode_bpp);
}

void surface_release(Surface* surface) {
    std::lock_guard<std::recursive_mutex> lock(display_mutex);
    if (!known(surface) || surface->owner) return;  // a back buffer goes with its primary
    // The back buffer goes first, while the primary that points to it still exists.
    if (surface->back) surface_forget(surface->back);
    surface_forget(surface);
}

// Hands out a direct pointer into the surface's memory. A flip exchanges the buffers of the pair,
// so the pointer has to be fetched again with each lock.
DdResult surface_lock(Surface* surface, SurfaceLock* out) {
    std::lock_guard<std::recursive_mutex> lock(display_mutex);
    if (!known(surface) || !out) return DDERR_INVALIDPARAMS;
    if (surface->lost) return DDERR_SURFACELOST;
    if (surface->locked || fault_hit("lock")) return DDERR_GENERIC;
    surface->locked = true;
    out->pixels = surface->memory.data();
    out->pitch = surface->pitch;
    out->width = surface->width;
    out->height = surface->height;
    out->bits_per_pixel = surface->bpp;
    return DD_OK;
}

// Does not look at lost, so a surface lost while locked can still be unlocked.
DdResult surface_unlock(Surface* surface) {
    std::lock_guard<std::recursive_mutex> lock(display_mutex);
    if (!known(surface) || !surface->locked) return DDERR_INVALIDPARAMS;
    surface->locked = false;
    return DD_OK;
}

DdResult surface_flip(Surface* primary) {
    // The picture is converted under the display lock and shown outside
    // it, so a backend that waits for the window thread never holds it.
    std::lock_guard<std::mutex> present_lock(present_mutex);
    PresentFrame frame;
    {
        std::lock_guard<std::recursive_mutex> lock(display_mutex);
        if (!known(primary) || !primary->primary || !primary->back) return DDERR_INVALIDPARAMS;
        // Marked before the check below, so this same flip reports the loss.
        if (fault_hit("surface_loss")) display_mark_all_lost();
        if (primary->lost || primary->back->lost) return DDERR_SURFACELOST;
        if (primary->locked || primary->back->locked) return DDERR_GENERIC;
        // Exchanges the buffers without copying pixels; the Surface pointers stay valid and the
        // back buffer now holds the previous front picture. Both were made with the same mode, so
        // pitch and size still fit.
        std::swap(primary->memory, primary->back->memory);
        // A copy, as the surfaces may change once the lock is let go; it is
        // converted only where the backend needs the picture.
        present_pixels = primary->memory;
        // Only the address is taken here; the next line fills in the colours before the backend
        // reads them. The copy keeps the frame intact if the palette is changed or released once
        // the display lock is gone.
        frame.palette_rgb = primary->palette ? present_palette.rgb : nullptr;
        if (primary->palette) present_palette = *primary->palette;
        frame.pitch = primary->pitch;
        frame.bpp = primary->bpp;
        frame.width = primary->width;
        frame.height = primary->height;
        // The first flip after dd_create has index 1.
        frame.index = ++flips;
    }
    frame.pixels = present_pixels.data();
    frame.rgb565 = display_is_rgb565();
    backend_ops().present(frame);
    return DD_OK;
}

// Uses the low 16 bits of value on a 16-bit surface, else the low 8. A null rect means the whole
// surface, and one wholly outside it succeeds without drawing.
DdResult surface_fill(Surface* surface, const Rect* rect, uint32_t value) {
    std::lock_guard<std::recursive_mutex> lock(display_mutex);
    if (!known(surface)) return DDERR_INVALIDPARAMS;
    if (surface->lost) return DDERR_SURFACELOST;
    if (surface->locked) return DDERR_GENERIC;
    Rect r = rect ? *rect : Rect{0, 0, surface->width, surface->height};
    if (!clip_rect(surface, &r)) return DD_OK;
    // The first row is filled pixel by pixel, the others copied from it.
    const size_t bytes = static_cast<size_t>(surface->bpp / 8);
    const size_t pitch = static_cast<size_t>(surface->pitch);
    // Byte address of the top-left pixel: at 16 bits with a pitch of 1312, left 10 and top 2 give
    // 2 * 1312 + 2 * 10 = 2644.
    uint8_t* first = surface->memory.data() + static_cast<size_t>(r.top) * pitch + bytes * static_cast<size_t>(r.left);
    const size_t span = bytes * static_cast<size_t>(r.right - r.left);
    if (bytes == 2) {
        const uint16_t v = static_cast<uint16_t>(value);
        for (size_t x = 0; x < span; x += 2) std::memcpy(first + x, &v, 2);
    } else {
        std::memset(first, static_cast<int>(value & 0xFF), span);
    }
    for (int y = r.top + 1; y < r.bottom; ++y) {
        // Copies span bytes, not a full pitch, so pixels beside the rectangle stay untouched.
        std::memcpy(first + static_cast<size_t>(y - r.top) * pitch, first, span);
    }
    return DD_OK;
}

// Gives the target the source rectangle's size, so the stretch below maps pixels one to one.
DdResult surface_blt_fast(Surface* dst, int x, int y, Surface* src, const Rect& src_rect) {
    const Rect target{x, y, x + (src_rect.right - src_rect.left), y + (src_rect.bottom - src_rect.top)};
    return surface_blt_stretch(dst, target, src, src_rect);
}

// Scales by picking one source pixel for each target pixel, without blending. The target is
// clipped to its surface; where the source rectangle reaches outside its own, the target pixels
// keep their old value.
DdResult surface_blt_stretch(Surface* dst, const Rect& dst_rect, Surface* src, const Rect& src_rect) {
    std::lock_guard<std::recursive_mutex> lock(display_mutex);
    if (!known(dst) || !known(src) || dst->bpp != src->bpp || dst == src) return DDERR_INVALIDPARAMS;
    if (dst->lost || src->lost) return DDERR_SURFACELOST;
    if (dst->locked || src->locked) return DDERR_GENERIC;
    const int dw = dst_rect.right - dst_rect.left, dh = dst_rect.bottom - dst_rect.top;
    const int sw = src_rect.right - src_rect.left, sh = src_rect.bottom - src_rect.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return DDERR_INVALIDPARAMS;
    const int bytes = dst->bpp / 8;
    for (int ty = std::max(dst_rect.top, 0); ty < std::min(dst_rect.bottom, dst->height); ++ty) {
        // Counted from the unclipped top, so clipping does not shift the picture. Stretching 100
        // rows to 200, target row 5 reads source row 5 * 100 / 200 = 2. The product is 64-bit so
        // that it cannot overflow an int.
        const int sy = src_rect.top + static_cast<int>(int64_t{ty - dst_rect.top} * sh / dh);
        if (sy < 0 || sy >= src->height) continue;
        const uint8_t* srow = src->memory.data() + static_cast<size_t>(sy) * static_cast<size_t>(src->pitch);
        uint8_t* drow = dst->memory.data() + static_cast<size_t>(ty) * static_cast<size_t>(dst->pitch);
        for (int tx = std::max(dst_rect.left, 0); tx < std::min(dst_rect.right, dst->width); ++tx) {
            const int sx = src_rect.left + static_cast<int>(int64_t{tx - dst_rect.left} * sw / dw);
            if (sx < 0 || sx >= src->width) continue;
            std::memcpy(drow + bytes * tx, srow + bytes * sx, static_cast<size_t>(bytes));
        }
    }
    return DD_OK;
}

// Clears the lost mark without redrawing anything. A primary brings its back buffer along; a back
// buffer passed in restores only itself.
DdResult surface_restore(Surface* surface) {
    std::lock_guard<std::recursive_mutex> lock(display_mutex);
    if (!known(surface)) return DDERR_INVALIDPARAMS;
    surface->lost = false;
    if (surface->back) surface->back->lost = false;
    return DD_OK;
}

bool surface_is_lost(const Surface* surface) {
    std::lock_guard<std::recursive_mutex> lock(display_mutex);
    return known(surface) && surface->lost;
}

PixelFormat surface_pixel_format(const Surface* surface) {
    std::lock_guard<std::recursive_mutex> lock(display_mutex);
    PixelFormat f;
    f.bits_per_pixel = known(surface) ? surface->bpp : 0;
    // An 8-bit pixel is a palette index, so it has no colour masks.
    if (f.bits_per_pixel == 8) {
        f.red_mask = f.green_mask = f.blue_mask = 0;
    } else if (!display_is_rgb565()) {
        // Five bits each for red, green and blue. For 565 the masks are left as PixelFormat
        // initialises them.
        f.red_mask = 0x7C00;
        f.green_mask = 0x03E0;
        f.blue_mask = 0x001F;
    }
    return f;
}

// Copies the colours, so the caller's array is not needed afterwards. The result is freed with
// palette_release.
Palette* dd_create_palette(const uint8_t rgb[768]) {
    if (!rgb || fault_hit("palette")) return nullptr;
    auto* p = new Palette;
    std::memcpy(p->rgb, rgb, sizeof p->rgb);
    return p;
}

// Stores the pointer only; null detaches. The colours reach the screen with the next flip, which
// copies them.
void surface_set_palette(Surface* surface, Palette* palette) {
    std::lock_guard<std::recursive_mutex> lock(display_mutex);
    if (known(surface)) surface->palette = palette;
}

void palette_set_entries(Palette* palette, int first, int count, const uint8_t* rgb) {
    if (!palette || !rgb || first < 0 || count <= 0 || first >= 256) return;
    std::lock_guard<std::recursive_mutex> lock(display_mutex);
    // Entries past 255 are dropped: first 250 with count 10 writes 6 entries, bytes 750 to 767.
    const int n = std::min(count, 256 - first);
    std::memcpy(palette->rgb + 3 * first, rgb, 3 * static_cast<size_t>(n));
}

void palette_release(Palette* palette) {
    std::lock_guard<std::recursive_mutex> lock(display_mutex);
    // Surfaces still using the palette are detached first; otherwise the next flip would read
    // freed memory.
    for (Surface* s : surfaces) {
        if (s->palette == palette) s->palette = nullptr;
    }
    delete palette;
}

void display_mark_all_lost() {
    std::lock_guard<std::recursive_mutex> lock(display_mutex);
    for (Surface* s : surfaces) s->lost = true;
}

}  // namespace plat
