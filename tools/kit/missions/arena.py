"""A mission that fills the game's arena to within a few blocks of its
block descriptors in every build: 640 in the 16-bit programs, 256 in the
8-bit ones. Every block, allocated or free, takes a descriptor, so what
counts is blocks, not bytes (every image here is tiny).

How the game counts them: the start-up list takes `START_UP_BLOCKS`
buffers (the object pool; the camera; the object list and its node pool;
seven 3-D work buffers and the material-state pool; five terrain
buffers; three grid buffers; three path buffers). Each record read takes
one block, its own; a "Cbck" image stays resident, so its block is held
to the end. In the 16-bit programs each frame of an 8-bit image also
takes a wide texture, one block of its own (up to 448 of them); a frame
of 16-bit pixels takes none, wherever its bytes lie, and no image takes a
block for its cel. The 8-bit programs convert every frame in place.

The reader takes a record's block when it reads its header, before the
record ahead of it has been handled, so the control records that end the
stream ("Cnot", "Cctr", "Zrst" and the countdown's "Cctr", each freed once
handled) need `CONTROL_DESCRIPTORS` descriptors beside the one of the
arena's free rest: each freed block lies before the next record's, so it
stays a free block of its own until the last one is freed.

So the stream holds, before play starts:

- `WIDE_BACKDROPS` animated 8-bit backdrops of `WIDE_FRAMES` one-pixel
  frames each (1 block each in the 8-bit programs, 1 + frames in the
  16-bit ones);
- then one-pixel 16-bit backdrops, as many as fill the 256 descriptors of
  the 8-bit programs to what the control records need; their pixels lie
  at odd addresses, as the payloads of most records do;

and the frames are chosen so that the 16-bit programs end as short of
their 640. Then the control records. Each backdrop's load action counts
it in variable 10 (16-bit) or 11 (8-bit); the mission ends with success
after 60 ticks of play. tests/tools/test_arena_count.py replays the stream
through a model of the arena's descriptors.
"""

from __future__ import annotations

from kit.missions import BuildContext, Mission, mission
from kit.payloads.control import NEVER, cctr_arm, cctr_ignored, cnot, zrst
from kit.payloads.images import backdrop, colour_image, indexed_image, rgb555
from kit.playervars import var_int
from kit.results import MISSION_RESULT_SUCCESS
from kit.script import VAR_MISSION_RESULT
from kit.stream import BODY_HEAD_BYTES, Record

HEAP_DESCRIPTORS_16 = 640
HEAP_DESCRIPTORS_8 = 256
WIDE_TEXTURE_SLOTS = 448
START_UP_BLOCKS = 23
FREE_REST_DESCRIPTORS = 1
CONTROL_DESCRIPTORS = 4
SPARE_DESCRIPTORS = FREE_REST_DESCRIPTORS + CONTROL_DESCRIPTORS

WIDE_BACKDROPS = 4
RESIDENT_BACKDROPS = HEAP_DESCRIPTORS_8 - START_UP_BLOCKS - SPARE_DESCRIPTORS
WIDE_TEXTURES = HEAP_DESCRIPTORS_16 - START_UP_BLOCKS - SPARE_DESCRIPTORS - RESIDENT_BACKDROPS
WIDE_FRAMES = WIDE_TEXTURES // WIDE_BACKDROPS
COLOUR_BACKDROPS = RESIDENT_BACKDROPS - WIDE_BACKDROPS

VAR_COLOUR_BACKDROPS = 10
VAR_WIDE_BACKDROPS = 11
WIDE_IDS_FROM = 100
COLOUR_IDS_FROM = 200

assert WIDE_FRAMES * WIDE_BACKDROPS == WIDE_TEXTURES <= WIDE_TEXTURE_SLOTS

# A body holds its head words, then each script as a count word and its
# bytes with their terminating zero: the payload begins this far in.
SCRIPT_FRAMING_BYTES = 3 * 5


def counted(var: int) -> str:
    return f"{var} @ 1 + {var} !"


def payload_offset(r: Record) -> int:
    """Where the record's payload begins in its body."""
    return BODY_HEAD_BYTES + SCRIPT_FRAMING_BYTES + len(r.unload) + len(r.condition) + len(r.action)


def colour_backdrop(record_id: int) -> Record:
    """One pixel of 16-bit colour, at an odd offset in the record's body
    (the items before it are of even sizes; the action's trailing space
    keeps the payload's offset odd)."""
    r = backdrop(record_id, colour_image(1, 1, [rgb555(200, 40, 40)]), expiry=NEVER,
                 action=counted(VAR_COLOUR_BACKDROPS) + " ", note="a one-pixel 16-bit backdrop")
    if payload_offset(r) % 2 != 1:
        raise AssertionError("the 16-bit pixels must lie at an odd offset")
    return r


def wide_backdrop(record_id: int, frame_count: int = WIDE_FRAMES, var: int = VAR_WIDE_BACKDROPS) -> Record:
    frames = [bytes([1 + f % 2]) for f in range(frame_count)]
    payload = indexed_image(1, 1, frames, [0, rgb555(40, 200, 40), rgb555(40, 40, 200)], period=1)
    return backdrop(record_id, payload, expiry=NEVER, action=counted(var),
                    note=f"an 8-bit backdrop of {frame_count} one-pixel frames")


def play_to_success() -> list[Record]:
    return [
        cnot(note="LOADING -> IDLE"),
        cctr_arm(),
        zrst(note="starts play"),
        cctr_ignored(action="60 39 !", note="end countdown 60"),
    ]


# The wide-texture table's limit: backdrops whose 8-bit frames take all
# 448 wide textures, then 16-bit ones at odd addresses (none of which takes
# one), then one 8-bit frame more. Only that last backdrop finds the table
# full: the 16-bit programs show "No free wide textures!" (and wait for
# Enter) and refuse it; the 8-bit programs take every one. Variable 12
# counts the last backdrop as read. Not a mission of the registry, as its
# message waits for a key.
LIMIT_COLOUR_BACKDROPS = 100
LIMIT_LAST_ID = 999
VAR_LAST_BACKDROP = 12


def wide_limit_records() -> list[Record]:
    per = WIDE_TEXTURE_SLOTS // WIDE_BACKDROPS
    return [
        *(wide_backdrop(WIDE_IDS_FROM + k, per) for k in range(WIDE_BACKDROPS)),
        *(colour_backdrop(COLOUR_IDS_FROM + k) for k in range(LIMIT_COLOUR_BACKDROPS)),
        wide_backdrop(LIMIT_LAST_ID, 1, VAR_LAST_BACKDROP),
        *play_to_success(),
    ]


@mission("arena_fill")
def arena_fill(ctx: BuildContext) -> Mission:
    records = [
        *(wide_backdrop(WIDE_IDS_FROM + k) for k in range(WIDE_BACKDROPS)),
        *(colour_backdrop(COLOUR_IDS_FROM + k) for k in range(COLOUR_BACKDROPS)),
        *play_to_success(),
    ]
    return Mission(
        name="arena_fill",
        description="backdrops that fill the arena's blocks to a few short of its descriptors; ends with success",
        records=records,
        expected_result=MISSION_RESULT_SUCCESS,
        expected_vars={
            var_int(VAR_MISSION_RESULT): MISSION_RESULT_SUCCESS,
            var_int(VAR_COLOUR_BACKDROPS): COLOUR_BACKDROPS,
            var_int(VAR_WIDE_BACKDROPS): WIDE_BACKDROPS,
        },
    )
