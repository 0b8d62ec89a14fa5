"""A sound device whose stream does not play (faults "ds_play", every play
call fails, and "ds_play@1", the stream's own start fails) holds a clip,
and the records behind it, only for a while: the stream is given up (one
trace line) and the clips go on by the game clock, so the mission ends
with its result, headless and with SDL's device. A device held up for
less than that ("ds_stall") holds the clip for as long and then plays it
on, as before. A device that refuses every lock of the stream ("ds_lock")
does not hold the clip either."""

import os
import unittest

from harness import EXIT_OK, Install, require_program
from test_cockpit import CockpitRun
from xwindow import leak_check_env

from kit.missions import get_mission
from kit.results import MISSION_RESULT_SUCCESS

GAME = "game_640x480_16"
CLIP_MISSION = "clip_while_loading"
GIVEN_UP = ("sound: the stream's play position has not moved for 2000 ms: the clip goes on by the clock, "
            "without its sound")
BLOCK_SECONDS = 1 / 15  # a clip's picture comes with each sound block
# The flips are captured a few frames apart.
SLACK_SECONDS = 0.3
# The demo's second clip plays from about 6.5 s to 8 s of the flight.
STALL_AT_MS, STALL_MS = 6800, 1000


def clip_spans(run: CockpitRun) -> list[tuple[float, int]]:
    """For each clip in turn: the seconds from its first picture shown to
    its last, and how many pictures it has."""
    seen = run.what_the_monitor_shows()
    out = []
    for k, clip in enumerate(run.clips):
        times = [run.seconds(f) for f, what, _ in seen if what == f"clip{k}"]
        out.append((times[-1] - times[0] if times else -1.0, len(clip.pictures)))
    return out


class StreamThatNeverPlays(unittest.TestCase):
    def test_a_clip_while_loading_is_given_up_and_the_mission_ends(self):
        require_program(GAME)
        expected = get_mission(CLIP_MISSION, GAME).expected_player_vars()
        for faults in ("ds_play", "ds_play@1"):
            with self.subTest(faults=faults), Install(CLIP_MISSION, GAME) as inst:
                report = inst.run("--faults", faults, timeout=60)
                self.assertEqual(report.exit, EXIT_OK, report.why)
                self.assertEqual(report.result, MISSION_RESULT_SUCCESS)
                self.assertEqual(report.player_vars, expected)
                self.assertEqual(report.trace.count(GIVEN_UP), 1, report.trace)

    def test_the_sdl_backend_gives_the_stream_up_the_same_way(self):
        # SDL's dummy drivers: a device that plays in real time, no display;
        # leaks are looked for, but not in SDL's own per-thread allocations.
        require_program(GAME)
        with Install(CLIP_MISSION, GAME) as inst:
            leak_check = [arg for name, value in leak_check_env(dict(os.environ)).items()
                          for arg in ("--env", f"{name}={value}")]
            report = inst.run("--faults", "ds_play", "--env", "SDL_VIDEODRIVER=dummy", "--env",
                              "SDL_AUDIODRIVER=dummy", *leak_check, timeout=60, headless=False)
            self.assertEqual(report.exit, EXIT_OK, report.why)
            self.assertEqual(report.result, MISSION_RESULT_SUCCESS)
            self.assertEqual(report.trace.count(GIVEN_UP), 1, report.trace)

    def test_the_demo_ends_with_its_result_and_its_clips_play_by_the_clock(self):
        run = CockpitRun(self, GAME, "565", faults="ds_play")
        self.assertEqual(run.report.player_vars, get_mission("demo", GAME).expected_player_vars())
        self.assertEqual(run.report.trace.count(GIVEN_UP), 1, run.report.trace)
        self.assertEqual(run.monitor_order(), ["clip0", "clip1", "clip2", "map"])
        for span, pictures in clip_spans(run):
            self.assertAlmostEqual(span, (pictures - 1) * BLOCK_SECONDS, delta=SLACK_SECONDS)


class StreamThatRefusesLocks(unittest.TestCase):
    def test_a_clip_while_loading_goes_on_without_its_sound(self):
        require_program(GAME)
        with Install(CLIP_MISSION, GAME) as inst:
            report = inst.run("--faults", "ds_lock", timeout=60)
            self.assertEqual(report.exit, EXIT_OK, report.why)
            self.assertEqual(report.player_vars, get_mission(CLIP_MISSION, GAME).expected_player_vars())


class StreamHeldUpBriefly(unittest.TestCase):
    def test_the_clip_waits_for_the_device_and_plays_on(self):
        run = CockpitRun(self, GAME, "565", faults=f"ds_stall:{STALL_AT_MS}+{STALL_MS}")
        self.assertEqual(run.report.player_vars, get_mission("demo", GAME).expected_player_vars())
        self.assertFalse([line for line in run.report.trace if line.startswith("sound:")], run.report.trace)
        self.assertEqual(run.monitor_order(), ["clip0", "clip1", "clip2", "map"])
        held = [STALL_MS / 1000 if k == 1 else 0 for k in range(3)]
        for k, (span, pictures) in enumerate(clip_spans(run)):
            self.assertAlmostEqual(span, (pictures - 1) * BLOCK_SECONDS + held[k], delta=SLACK_SECONDS, msg=k)


if __name__ == "__main__":
    unittest.main()
