"""Rail flight in the real game program, headless, on the kit's "tunnel"
mission: the craft flies through the rail gate on its course, rides the
tunnel's path past the ceiling turrets and the moving unit, and comes back
onto the landscape where the gate's marker path ends, then flies on to the
finish. What the backdrops' unload scripts noted (the flight mode inside
the tunnel and after it, the craft's z after it) and the death statistics
show in the written-back variables; the frames show the textured tunnel
and the stars through its open end, and that every rail-flight frame
draws the whole view (nothing left from the sky before the gate or from a
hit's flash)."""

from __future__ import annotations

import unittest
from collections import Counter

from frames import read_flip_ticks, read_frames, shown_colour
from harness import EXIT_OK, Install, require_program

from kit.inputscript import InputScript
from kit.missions.tunnel import (AFTER_NOTE_POINT, EXIT_Z, MOVER, TURRET, TURRET_SECTIONS, VAR_MODE_AFTER,
                                 VAR_MODE_IN_RAIL, VAR_Z_AFTER)
from kit.playervars import var_int
from kit.results import MISSION_RESULT_SUCCESS

GAME = "game_640x480_16"
FIX_ONE = 65536
FRAME_MS = "100"  # six ticks a frame
FRAME_EVERY = 2
FLIGHT_RAIL, FLIGHT_TERRAIN = 2, 0
VAR_DEATH_SCORE, VAR_DEATH_COUNT = 10, 11
VAR_SPAWN_SCORE, VAR_SPAWN_COUNT = 12, 13
# The turrets pass over the crosshair between these ticks.
FIRE_FROM, FIRE_TO = 1240, 1460
VIEW_ROWS = 336
# The far end's fog at the default gray level 16: Colour555 (0, 16, 16),
# also the landscape's sky.
FOG = 16 << 5 | 16
# What fills the whole view on one frame: the gate's flash as rail flight
# starts, a hit's flash.
GATE_FLASH, HIT_FLASH = 0x4340, 0x4000
# Rail-flight frames at the start whose far end has walls: the fog there is
# nearly black, so the sky's colour is nowhere in the view.
ENTRANCE_FLIPS = 40


def view_colours(frame) -> Counter:
    """How many pixels of the 3-D view show each colour."""
    rgb = frame.rgb[:3 * 640 * VIEW_ROWS]
    return Counter(zip(rgb[0::3], rgb[1::3], rgb[2::3]))


def is_landscape(frame) -> bool:
    """Ground under the horizon: the view's bottom rows mostly green."""
    bottom = frame.region(0, VIEW_ROWS - 60, 640, 40)
    return sum(1 for r, g, b in bottom if g > r + 20 and g > b + 20) > len(bottom) // 2


class Tunnel(unittest.TestCase):
    def setUp(self):
        require_program(GAME)

    def play(self, script: InputScript | None, frames: bool = False, every: int = FRAME_EVERY):
        inst = Install("tunnel", GAME)
        self.addCleanup(inst.cleanup)
        options = ["--frame-ms", FRAME_MS]
        if script is not None:
            path = inst.dir / "input.txt"
            script.save(str(path))
            options += ["--input", str(path)]
        if frames:
            options += ["--frames", str(inst.dir / "frames"), "--frame-every", str(every),
                        "--hashes", str(inst.dir / "hashes.txt")]
        report = inst.run(*options, timeout=240)
        self.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_SUCCESS), report.stderr)
        return report.player_vars, inst.dir

    def test_the_craft_rides_the_rail_and_comes_back_onto_the_course(self):
        got, folder = self.play(None, frames=True)
        self.assertEqual(got[var_int(VAR_MODE_IN_RAIL)], FLIGHT_RAIL, "rail flight at point 14")
        self.assertEqual(got[var_int(VAR_MODE_AFTER)], FLIGHT_TERRAIN, "terrain flight again")
        z = got[var_int(VAR_Z_AFTER)] / FIX_ONE
        self.assertGreater(z, EXIT_Z)
        self.assertLess(z, AFTER_NOTE_POINT + 1.5)
        # Nothing died; the gate, the turrets and the moving unit were counted when made.
        self.assertEqual(got[var_int(VAR_DEATH_COUNT)], 0)
        self.assertEqual(got[var_int(VAR_SPAWN_COUNT)], 2 + len(TURRET_SECTIONS))
        self.assertEqual(got[var_int(VAR_SPAWN_SCORE)], TURRET[1] * len(TURRET_SECTIONS) + MOVER[1])

        shown = read_frames(folder / "frames")
        flips = sorted(shown)
        kinds = [is_landscape(shown[f]) for f in flips]
        first_rail = next(k for k in range(1, len(kinds)) if kinds[k - 1] and not kinds[k])
        back = next(k for k in range(first_rail, len(kinds)) if kinds[k])
        self.assertTrue(all(kinds[back:back + 20]), "the craft stays on the landscape (until the end fade)")
        ticks = read_flip_ticks(folder / "hashes.txt")
        rail_ticks = ticks[flips[back]] - ticks[flips[first_rail]]
        self.assertGreater(rail_ticks, 1000, "about 130 sections at 10.7 ticks a section")
        # Inside: textured walls of many colours all over the view (but for
        # the frames a hit fills with its flash).
        view = 640 * VIEW_ROWS
        for k in range(first_rail + 5, back - 5, 10):
            colours = Counter(shown[flips[k]].region(0, 0, 640, VIEW_ROWS))
            if colours.most_common(1)[0][1] > view * 9 // 10:
                continue
            self.assertGreater(len(colours), 40, flips[k])
            self.assertLess(colours.most_common(1)[0][1], view // 4, flips[k])
        # The open end: the fog fills the opening and stars show in it.
        last = shown[flips[back - 1]]
        fog = shown_colour(FOG, rgb565=True)
        at = [(x, y) for y in range(0, VIEW_ROWS, 2) for x in range(0, 640, 2) if last.at(x, y) == fog]
        self.assertGreater(len(at), 500, "the opening is in view")
        x0, x1 = min(p[0] for p in at), max(p[0] for p in at)
        y0, y1 = min(p[1] for p in at), max(p[1] for p in at)
        dx, dy = (x1 - x0) // 5, (y1 - y0) // 5
        inner = last.region(x0 + dx, y0 + dy, x1 - x0 - 2 * dx, y1 - y0 - 2 * dy)
        self.assertGreater(sum(1 for p in inner if p != fog), 3, "stars")

    def test_every_rail_flight_frame_draws_the_whole_view(self):
        # Every flip: a flash shows on every other frame, and the picture of
        # two flips ago is the one in the buffer drawn next.
        _, folder = self.play(None, frames=True, every=1)
        shown = read_frames(folder / "frames")
        flips = sorted(shown)
        kinds = [is_landscape(shown[f]) for f in flips]
        first_rail = next(k for k in range(1, len(kinds)) if kinds[k - 1] and not kinds[k])
        back = next(k for k in range(first_rail, len(kinds)) if kinds[k])
        sky = shown_colour(FOG, rgb565=True)
        flashes = {shown_colour(c, rgb565=True) for c in (GATE_FLASH, HIT_FLASH)}
        view = 640 * VIEW_ROWS
        drawn = 0
        for k in range(first_rail, back):
            colours = view_colours(shown[flips[k]])
            if colours.most_common(1)[0][1] > view * 9 // 10:
                continue  # a flash fills the view on this frame
            drawn += 1
            stale = {c: colours[c] for c in flashes if colours[c]}
            if drawn <= ENTRANCE_FLIPS and colours[sky]:
                stale[sky] = colours[sky]
            self.assertEqual(stale, {}, f"flip {flips[k]} shows what an earlier frame drew")
        self.assertGreater(drawn, ENTRANCE_FLIPS)

    def test_lasers_kill_the_ceiling_turrets_inside_the_tunnel(self):
        got, _ = self.play(InputScript().key_down(FIRE_FROM, "Ctrl").key_up(FIRE_TO, "Ctrl"))
        self.assertEqual(got[var_int(VAR_DEATH_COUNT)], len(TURRET_SECTIONS))
        self.assertEqual(got[var_int(VAR_DEATH_SCORE)], TURRET[1] * len(TURRET_SECTIONS))
        self.assertEqual(got[var_int(VAR_MODE_IN_RAIL)], FLIGHT_RAIL)
        self.assertEqual(got[var_int(VAR_MODE_AFTER)], FLIGHT_TERRAIN)


if __name__ == "__main__":
    unittest.main()
