/*
 * Routes each stream record to the code that consumes it, chosen by the record's chunk tag.
 * tag_table_act looks the handler up through tag_table_find, which searches the rows of the
 * build's picture variant first and the rows common to both variants after that. The chosen
 * handler takes over the record, so the dispatcher does not touch it again; the small wrappers
 * here free it themselves or pass it on to a loader. Some records carry no data to load but steer
 * the mission, by changing game_state or sending a trigger to the objects.
 */
#include "game/tag_table.h"

#include <cstring>

#include "engine/build/build_settings.h"
#include "engine/frame/frame.h"
#include "engine/memory/mem.h"
#include "engine/sound/sound.h"
#include "engine/stream/stream.h"
#include "platform/trace.h"
#include "render/image/backdrop.h"
#include "render/image/horizon.h"
#include "render/model/model_load.h"
#include "render/terrain/terrain.h"
#include "render/terrain/terrain_tiles.h"
#include "render/tunnel/tunnel_textures.h"
#include "world/cockpit/hud.h"
#include "world/cockpit/text.h"
#include "world/course/course.h"
#include "world/effects/effects.h"
#include "world/objects/obj.h"
#include "world/player/player.h"
#include "world/types/actor_spawn.h"
#include "world/units/objpath.h"

namespace {

constexpr int32_t CCTR_START = 0;
constexpr int32_t CCTR_COMPLETE = 1;
// Upper limit for the copy in checkpoints, taken from the table itself so the two cannot drift
// apart.
constexpr uint32_t CHECKPOINT_BYTES = sizeof checkpoint_table;

// Handler for the other variant's chunks: having a row keeps them from being traced as unknown
// tags.
void free_record(StreamRecord* r) { mem_free(r); }

// Passes the record on without freeing it here, and does not use it after the load.
void monitor_picture(StreamRecord* r) {
    hud_load_monitor_picture(r);
    sound_play_effect(CWGR_SOUND);
}

// The record is gone once this returns, so the load has to be finished with its payload by then.
void samples(StreamRecord* r) {
    sound_load_samples(r);
    mem_free(r);
}

// The parameter picks the action; a value other than these two only frees the record.
void course_control(StreamRecord* r) {
    if (r->parameter == CCTR_START) {
        course_control_load(r);
        play_armed = 1;
    } else if (r->parameter == CCTR_COMPLETE) {
        game_state = GAME_STATE_COMPLETE;
    }
    mem_free(r);
}

// A map that passes its checks brings the mission's course with it.
void terrain_map(StreamRecord* r) {
    // When the load returns false the course stays as it was.
    if (terrain_load_map(r)) course_set(*terrain_course());
}

void mission_end(StreamRecord* r) {
    mem_free(r);
    mission_end_trigger();
}

// The broadcast needs nothing from the record, so it can be freed first.
void trigger(StreamRecord* r) {
    mem_free(r);
    obj_broadcast(OBJ_MSG_TRIGGER, 0);
}

void mission_fail(StreamRecord* r) {
    game_state = GAME_STATE_IDLE;
    mem_free(r);
}

// Nothing reads the table; a short payload gives only what it holds.
void checkpoints(StreamRecord* r) {
    // The smaller of the two lengths bounds the copy on both sides; after a short payload the rest
    // of the table keeps its earlier contents.
    const uint32_t n = r->payload_length < CHECKPOINT_BYTES ? r->payload_length : CHECKPOINT_BYTES;
    std::memcpy(checkpoint_table, r->payload, n);
    mem_free(r);
}

// Each asset has a row for both variants: here the "2" chunk is loaded and its "1" twin freed.
const TagRow WIDE_ROWS[] = {
    {chunk_tag("Zcp2"), hud_load_cockpit},      {chunk_tag("Zcp1"), free_record},
    {chunk_tag("2sig"), hud_load_crosshair},    {chunk_tag("1sig"), free_record},
    {chunk_tag("2gol"), hud_load_goal_picture}, {chunk_tag("1gol"), free_record},
    {chunk_tag("2fnt"), text_set_font},         {chunk_tag("1fnt"), free_record},
    {chunk_tag("2laz"), hud_load_laser_frames}, {chunk_tag("1laz"), free_record},
};

// The mirror of WIDE_ROWS: a tag added to one needs its counterpart here, or it is traced as
// unknown in the other variant.
const TagRow NARROW_ROWS[] = {
    {chunk_tag("Zcp2"), free_record}, {chunk_tag("Zcp1"), hud_load_cockpit},
    {chunk_tag("2sig"), free_record}, {chunk_tag("1sig"), hud_load_crosshair},
    {chunk_tag("2gol"), free_record}, {chunk_tag("1gol"), hud_load_goal_picture},
    {chunk_tag("2fnt"), free_record}, {chunk_tag("1fnt"), text_set_font},
    {chunk_tag("2laz"), free_record}, {chunk_tag("1laz"), hud_load_laser_frames},
};

const TagRow COMMON_ROWS[] = {
    {chunk_tag("Cptc"), terrain_map},
    {chunk_tag("Ctil"), terrain_load_tiles},
    {chunk_tag("Cmap"), path_load_textures},
    {chunk_tag("Ctut"), path_load_textures},
    {chunk_tag("Caph"), objpath_chunk_load},
    {chunk_tag("Cobj"), model_chunk_load},
    {chunk_tag("Cbck"), backdrop_load},
    {chunk_tag("Chrz"), horizon_load},
    {chunk_tag("Cplr"), player_load},
    {chunk_tag("Cact"), actor_spawn_from_chunk},
    {chunk_tag("Ctxt"), text_show_chunk},
    {chunk_tag("Cwgr"), monitor_picture},
    {chunk_tag("Zspl"), samples},
    {chunk_tag("Cctr"), course_control},
    {chunk_tag("Cend"), mission_end},
    {chunk_tag("Ctrg"), trigger},
    {chunk_tag("Cnot"), mission_fail},
    {chunk_tag("Zrst"), checkpoints},
};

// N is deduced from the array, so tables of different lengths share this search. The first
// matching row wins.
template <int N>
TagHandler find_in(const TagRow (&rows)[N], ChunkTag tag) {
    for (const TagRow& row : rows) {
        if (row.tag == tag) return row.handler;
    }
    return nullptr;
}

}  // namespace

// A tag_variant other than '2' selects the narrow rows. A variant row hides a common row with the
// same tag.
TagHandler tag_table_find(ChunkTag tag) {
    const TagHandler variant = build->tag_variant == '2' ? find_in(WIDE_ROWS, tag) : find_in(NARROW_ROWS, tag);
    return variant ? variant : find_in(COMMON_ROWS, tag);
}

void tag_table_act(StreamRecord* record) {
    const TagHandler handler = tag_table_find(record->tag);
    if (handler) {
        handler(record);
    } else {
        // Handed to nobody: without this it would be lost to the arena.
        plat::trace("stream", "record \"%s\" (id %d): no handler takes this tag", chunk_tag_text(record->tag).text,
                    static_cast<int>(record->parameter));
        // Freed after the trace, which still reads the record's tag and parameter.
        mem_free(record);
    }
}
