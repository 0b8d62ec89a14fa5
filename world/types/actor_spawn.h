// Spawning actors from "Cact" records by the type table: the record's
// resource list and definition make the object of the type its definition
// names (the record's life after that is world/objects/actor_chunk.*).
#pragma once

struct StreamRecord;

// The "Cact" handler. A record that spawned its object holds its resource
// list in place of its payload. A refused record stays resident without an
// object (user word 0) and expires as usual. Counted in actor_spawn_counts.
void actor_spawn_from_chunk(StreamRecord* record);
