"""The CI's fuzz stage (bl_fuzz_run of scripts/common.sh) gives every
target the same time however many targets there are."""

import os
import stat
import subprocess
import tempfile
import unittest

SOURCE = os.environ.get("BL_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..")

# A stand-in target: records the time it was given and its corpus folder.
FAKE_TARGET = """#!/bin/sh
for a in "$@"; do
    case "$a" in -max_total_time=*) echo "${a#-max_total_time=}" > "$0.seconds";; esac
done
"""


def fuzz_run(count, env_extra=None):
    """Runs bl_fuzz_run over COUNT stand-in targets; answers each one's seconds."""
    with tempfile.TemporaryDirectory() as build:
        os.makedirs(os.path.join(build, "bin"))
        names = ["t%02d_fuzz" % i for i in range(count)]
        for name in names:
            path = os.path.join(build, "bin", name)
            with open(path, "w") as f:
                f.write(FAKE_TARGET)
            os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        env = {k: v for k, v in os.environ.items() if not k.startswith("BL_FUZZ")}
        env.update(env_extra or {})
        subprocess.run(["bash", "-c", '. scripts/common.sh && bl_fuzz_run "$0" 8', build],
                       cwd=SOURCE, env=env, check=True, stdout=subprocess.DEVNULL, timeout=60)
        seconds = []
        for name in names:
            with open(os.path.join(build, "bin", name + ".seconds")) as f:
                seconds.append(int(f.read()))
        return seconds


class FuzzBudgetTest(unittest.TestCase):
    def test_each_target_keeps_its_time_as_the_count_grows(self):
        # Past the 13 targets that once shared 180 s between them.
        self.assertEqual(fuzz_run(20), [13] * 20)

    def test_a_time_a_target_can_be_set(self):
        self.assertEqual(fuzz_run(3, {"BL_FUZZ_SECONDS": "2"}), [2, 2, 2])


if __name__ == "__main__":
    unittest.main()
