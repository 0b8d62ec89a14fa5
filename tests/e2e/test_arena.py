"""The arena's blocks in the real game programs: a mission that fills them
to a few short of the build's descriptors (640 in the 16-bit programs,
256 in the 8-bit ones) loads every record and plays to its end, and the
16-bit programs run out of wide textures at the 449th 8-bit frame, not
sooner: frames of 16-bit pixels take none, wherever they lie."""

import unittest

from harness import EXIT_OK, Install, require_program

from kit.builds import BUILDS
from kit.inputscript import InputScript
from kit.missions import get_mission
from kit.missions.arena import (COLOUR_BACKDROPS, LIMIT_COLOUR_BACKDROPS, LIMIT_LAST_ID, VAR_COLOUR_BACKDROPS,
                                VAR_LAST_BACKDROP, VAR_WIDE_BACKDROPS, WIDE_BACKDROPS, WIDE_TEXTURE_SLOTS,
                                wide_limit_records)
from kit.playervars import default_player_vars, var_int
from kit.results import MISSION_RESULT_SUCCESS
from kit.script import VAR_MISSION_RESULT
from kit.stream import encode_stream

PROGRAMS = tuple(BUILDS)
ENTER_DOWN_TICK = 150
ENTER_UP_TICK = 160
NO_FREE_WIDE_TEXTURE = f"image: no free wide texture: all {WIDE_TEXTURE_SLOTS} in use"
LAST_REFUSED = (f'image: backdrop "Cbck" {LIMIT_LAST_ID} refused: no whole cel, a bad size, a frame missing or '
                "not drawable")


def vars_after(counts: dict[int, int]) -> list[int]:
    ints = default_player_vars()
    ints[var_int(VAR_MISSION_RESULT)] = MISSION_RESULT_SUCCESS
    for var, n in counts.items():
        ints[var_int(var)] = n
    return ints


class ArenaFill(unittest.TestCase):
    def test_every_record_loads_in_all_five_programs(self):
        self.assertEqual(len(PROGRAMS), 5)
        for program in PROGRAMS:
            with self.subTest(program=program):
                require_program(program)
                mission = get_mission("arena_fill", program)
                with Install("arena_fill", program) as inst:
                    report = inst.run(timeout=120)  # the front end sets BL_TRACE=1
                    self.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_SUCCESS), report.why)
                    # Nothing skipped for want of a block, no image refused.
                    self.assertEqual(report.trace, [])
                    self.assertEqual(report.player_vars, mission.expected_player_vars())
                    self.assertEqual(report.player_vars[var_int(VAR_COLOUR_BACKDROPS)], COLOUR_BACKDROPS)
                    self.assertEqual(report.player_vars[var_int(VAR_WIDE_BACKDROPS)], WIDE_BACKDROPS)


class WideTextureLimit(unittest.TestCase):
    def run_limit(self, program: str, enter: bool):
        require_program(program)
        with Install("never_ends", program) as inst:
            (inst.root / "drive" / "BRASSLAR" / "MISSION.TMP").write_bytes(encode_stream(wide_limit_records()))
            options = []
            if enter:
                script = inst.dir / "enter.txt"
                InputScript().key_down(ENTER_DOWN_TICK, "Enter").key_up(ENTER_UP_TICK, "Enter").save(str(script))
                options = ["--input", str(script)]
            return inst.run(*options, timeout=120)

    def test_the_449th_wide_texture_is_the_first_that_finds_no_slot(self):
        every_one_read = vars_after({VAR_WIDE_BACKDROPS: WIDE_BACKDROPS, VAR_COLOUR_BACKDROPS: LIMIT_COLOUR_BACKDROPS,
                                     VAR_LAST_BACKDROP: 1})
        for program in PROGRAMS:
            with self.subTest(program=program):
                wide = BUILDS[program].bits == 16
                report = self.run_limit(program, enter=wide)
                self.assertEqual((report.exit, report.result), (EXIT_OK, MISSION_RESULT_SUCCESS), report.why)
                self.assertEqual(report.player_vars, every_one_read)
                # The message once, for the last backdrop's one frame; the
                # 8-bit programs make no wide textures at all.
                self.assertEqual(report.trace, [NO_FREE_WIDE_TEXTURE, LAST_REFUSED] if wide else [])


if __name__ == "__main__":
    unittest.main()
