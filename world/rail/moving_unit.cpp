// The moving rail unit.
#include "world/rail/moving_unit.h"

#include <algorithm>

#include "engine/maths/mat.h"
#include "engine/maths/rng.h"
#include "engine/maths/wrap.h"
#include "engine/memory/mem.h"
#include "render/tunnel/path.h"
#include "world/rail/rail_object.h"
#include "world/units/unit.h"

namespace {

constexpr int32_t SWAY_PHASE_MASK = 0xFFF;

MovingRailUnit* as_moving(GameObject* object) { return reinterpret_cast<MovingRailUnit*>(object); }

// Mat43 converts to its Mat33 base, so writing a rotation through this pointer leaves the position
// as it was.
Mat33* rotation_of(Mat43* m) { return m; }

// The rail unit part has to be created first: the end parameter is counted from its path
// parameter, and the path position is copied from its matrix.
void create(MovingRailUnit* m, intptr_t argument) {
    rail_unit_create(&m->unit, argument);
    const ActorDef* d = unit_def(unit_spawn(argument));
    // A speed word of 3 gives 3 x 512 = 1536 units a tick. The shift is done in 64 bits before
    // saturating, so a large word does not overflow on the way.
    m->speed = fix_saturate(int64_t{actordef_word(d, MOVING_UNIT_SPEED)} << MOVING_UNIT_SPEED_SHIFT);
    // From parameter 65536, a travel of 2 ends at 65536 + 2 x 65536 = 196608; 64 bits hold the sum
    // for any travel word.
    m->end_parameter =
        int64_t{m->unit.path_parameter} + (int64_t{actordef_word(d, MOVING_UNIT_TRAVEL)} << PATH_PARAMETER_SHIFT);
    m->trigger = actordef_word(d, MOVING_UNIT_TRIGGER);
    m->sway_rate = fix_saturate(int64_t{actordef_word(d, MOVING_UNIT_SWAY_RATE)} << MOVING_UNIT_SWAY_RATE_SHIFT);
    m->sway_amplitude = actordef_word(d, MOVING_UNIT_SWAY_AMPLITUDE);
    m->side_factor = actordef_word(d, MOVING_UNIT_SIDE_FACTOR);
    m->side_offset = actordef_word(d, MOVING_UNIT_SIDE_OFFSET);
    m->up_factor = actordef_word(d, MOVING_UNIT_UP_FACTOR);
    m->up_offset = actordef_word(d, MOVING_UNIT_UP_OFFSET);
    // A random start in 0..4095 keeps units with equal definitions from all swaying in step.
    m->sway_phase = static_cast<int32_t>(static_cast<uint32_t>(rng_next()) & SWAY_PHASE_MASK);
    m->moving = 0;
    m->path_position = m->unit.actor.instance.object_to_world.position;
}

// On the path's centre line at its parameter.
void place(MovingRailUnit* m) {
    RailUnit* u = &m->unit;
    // With too few sections the unit stays unplaced, and a later entry message for its path tries
    // again.
    if (path_section_count() < PATH_MIN_SECTIONS) return;
    u->span = path_sections_for_length(u->actor.instance.radius);
    Angle yaw, pitch, roll;
    path_point_at(u->path_parameter, &m->path_position, &yaw, &pitch, &roll);
    mat33_from_angles(yaw, pitch, roll, rotation_of(&u->actor.instance.object_to_world));
    u->actor.instance.object_to_world.position = m->path_position;
    u->unplaced = 0;
}

void travel(MovingRailUnit* m, int32_t ticks) {
    RailUnit* u = &m->unit;
    // Summed in 64 bits and clamped, so the parameter cannot wrap round. The end parameter is not
    // a limit here: the last step may go past it.
    const int64_t t = int64_t{u->path_parameter} + int64_t{m->speed} * ticks;
    u->path_parameter = static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
    Angle yaw, pitch, roll;
    path_point_at(u->path_parameter, &m->path_position, &yaw, &pitch, &roll);
    mat33_from_angles(wrap_add(yaw, u->facing), pitch, roll, rotation_of(&u->actor.instance.object_to_world));
}

// The sway angles are offset + factor x phase / 8, rounded toward zero.
void sway(MovingRailUnit* m, int32_t ticks) {
    Mat43& world = m->unit.actor.instance.object_to_world;
    m->sway_phase = wrap_add(m->sway_phase, wrap_mul(m->sway_rate, ticks));
    const int64_t phase = m->sway_phase;
    // Offset 100, factor 4 and phase 20 give 100 + 80 / 8 = 110; phase -21 gives 100 - 84 / 8 =
    // 90.
    const auto a = static_cast<Angle>(m->side_offset + int64_t{m->side_factor} * phase / MOVING_UNIT_SWAY_DIVISOR);
    const auto b = static_cast<Angle>(m->up_offset + int64_t{m->up_factor} * phase / MOVING_UNIT_SWAY_DIVISOR);
    Fixed s, c;
    fix_sin_cos_pair(a, b, &s, &c);
    mat43_move_local(&world, fix_mul(s, m->sway_amplitude), fix_mul(c, m->sway_amplitude));
}

}  // namespace

void objtype_move_rail_unit(MovingRailUnit* m, int32_t ticks) {
    RailUnit* u = &m->unit;
    // While the unit travels the trigger is not tested, so it goes on even if the player's section
    // moves away. The update that finds the player near only sets moving; travel starts with the
    // next one. With a trigger of 5, 4 sections apart starts it and 5 does not.
    if (m->moving && u->path_parameter < m->end_parameter) {
        travel(m, ticks);
    } else {
        const int64_t apart = int64_t{rail_unit_section(u)} - path_current_section();
        m->moving = (apart < 0 ? -apart : apart) < m->trigger ? 1 : 0;
    }
    // Starting again from the path point drops the last update's sway; otherwise the offsets would
    // add up.
    u->actor.instance.object_to_world.position = m->path_position;
    sway(m, ticks);
}

int32_t objtype_handle_moving_unit(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    MovingRailUnit* m = as_moving(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(MovingRailUnit));
        case OBJ_MSG_CREATE:
            create(m, argument);
            if (rail_unit_path_started(&m->unit)) place(m);  // it would never see the entry message
            return 0;
        case OBJ_MSG_UPDATE:
            // Travel and sway come before the rail unit's own update, which runs even while the
            // unit is unplaced or its path is not active.
            if (!m->unit.unplaced && rail_object_active(m->unit.path_id)) {
                objtype_move_rail_unit(m, static_cast<int32_t>(argument));
            }
            rail_unit_update(&m->unit, static_cast<int32_t>(argument));
            return 0;
        case OBJ_MSG_RAIL_ENTER:
            if (m->unit.unplaced && argument == m->unit.path_id) place(m);
            return 0;
        default: return objtype_handle_path_unit(message, object, zero, argument);
    }
}

static_assert(sizeof(MovingRailUnit) <= OBJECT_POOL_ITEM_BYTES, "a moving rail unit fits one object-pool item");
