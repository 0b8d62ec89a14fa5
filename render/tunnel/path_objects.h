// The objects on the rail path: each frame the objects of the current path
// offer themselves (path_queue_object) into a list sorted by path position,
// the tunnel drawing hands them out far to near between its wall segments,
// and the list's neighbours and the viewer trade contact damage.
//
// The list reaches the game world through TunnelOps, which the game fills
// at start-up; reset, every entry does nothing (nothing is collected, drawn
// or hurt), so the tunnel draws on its own.
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"

struct GameObject;

constexpr int PATH_OBJECT_ENTRIES = 40;
// Only the lowest keys can touch the viewer.
constexpr int PATH_VIEWER_CONTACTS = 4;
constexpr Fixed PATH_VIEWER_RADIUS = 0x800;
constexpr int32_t PATH_VIEWER_DAMAGE = 10;

struct PathObjectEntry {
    GameObject* object;
    int64_t key;  // path parameter minus the extent in sections
    Fixed radius;
    const Vec3* position;
    int32_t damage;         // dealt on contact
    int32_t accumulator;    // received this frame
    uint8_t collides;       // nonzero: touches other path objects
    uint8_t spares_viewer;  // nonzero: never touches the viewer (the player's own missile)
};

struct TunnelOps {
    // Asks the objects of the path `filter` to queue themselves.
    void (*collect)(int32_t filter);
    // Draws one object (handed out far to near).
    void (*draw_object)(GameObject* object);
    bool (*object_dead)(const GameObject* object);
    void (*damage_object)(GameObject* object, int32_t amount);
    // The viewer's contact damage of a frame.
    void (*damage_viewer)(int32_t amount);
    // The tunnel has run out: rail flight ends.
    void (*end_rail_flight)();
};

extern TunnelOps tunnel_ops;
void tunnel_ops_reset();
// The list empty and the collect filter at no path, as at start.
void path_objects_reset();

// Empties the list and asks the objects of the collect filter's path.
void path_collect_objects();
// The collect filter of no path: terrain flight.
constexpr int32_t PATH_NO_PATH = 0xFACADE;
void path_set_collect_filter(int32_t filter);
int32_t path_collect_filter();
// Inserts an entry before the first whose key is not lower. An object
// wholly beyond the far section or behind the draw base is not listed; a
// full list drops its farthest entry (or the new one, when it is farther).
void path_queue_object(GameObject* object, int32_t t, int32_t extent, Fixed radius, const Vec3* centre, int32_t damage,
                       bool collides, bool spares_viewer = false);
// Draws and removes, from the far end, every entry whose key is at least limit.
void path_draw_objects_beyond(int64_t limit);
void path_resolve_collisions();

// The list (for the drawing and tests).
int path_object_count();
const PathObjectEntry* path_object_entry(int i);
