import unittest
from pathlib import Path

import kitpath  # noqa: F401

from kit.script import GE, LE, RANDOM, SCRIPT_RANDOM_COUNT, ScriptVars, script_bytes, script_eval, script_test

# The cases the game's interpreter is tested on too; the file's head
# describes its lines.
CASES_FILE = Path(__file__).resolve().parents[2] / "tests" / "engine" / "data" / "script_cases.txt"
ESCAPES = {"\\": 0x5C, '"': 0x22, "t": 9, "n": 10, "r": 13, "v": 11, "f": 12}
ARROW = "->"
LOCALS_FROM = 100
RANDOM_BASE = 500
SET_OBJECTIVE = 3


def _quoted(line: str, number: int) -> tuple[bytes, str]:
    """The script of a case line as bytes, and the rest of the line."""
    if not line.startswith('"'):
        raise ValueError(f"line {number}: a case starts with its quoted script")
    out = bytearray()
    i = 1
    while i < len(line) and line[i] != '"':
        if line[i] != "\\":
            out.append(ord(line[i]))
            i += 1
        elif line[i + 1:i + 2] == "x":
            out.append(int(line[i + 2:i + 4], 16))
            i += 4
        else:
            out.append(ESCAPES[line[i + 1]])
            i += 2
    if i >= len(line) or 0 in out:
        raise ValueError(f"line {number}: the script has no closing quote or holds a zero byte")
    return bytes(out), line[i + 1:]


def _pairs(tokens: list[str]) -> dict[int, int]:
    return {int(slot): int(value) for slot, value in (t.split("=") for t in tokens)}


def load_cases() -> list[tuple[int, bytes, dict[int, int], int, int, dict[int, int]]]:
    """(line, script, variables in, argument, result, variables out)."""
    cases = []
    for number, line in enumerate(CASES_FILE.read_text(encoding="ascii").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        script, rest = _quoted(line, number)
        tokens = rest.split()
        arrow = tokens.index(ARROW)
        before, after = tokens[:arrow], tokens[arrow + 1:]
        argument = 0
        for t in [t for t in before if t.startswith("arg=")]:
            argument = int(t[len("arg="):])
            before.remove(t)
        cases.append((number, script, _pairs(before), argument, int(after[0]), _pairs(after[1:])))
    return cases


def _slot(v: ScriptVars, slot: int) -> tuple[list[int], int]:
    return (v.locals, slot - LOCALS_FROM) if slot >= LOCALS_FROM else (v.slots, slot)


class Examples(unittest.TestCase):
    def test_the_shared_cases(self):
        cases = load_cases()
        self.assertGreater(len(cases), 100)
        for number, script, given, argument, want, left in cases:
            with self.subTest(line=number, script=script):
                v = ScriptVars()
                v.random = [RANDOM_BASE + i for i in range(SCRIPT_RANDOM_COUNT)]
                v.objective_flags[SET_OBJECTIVE] = 1
                for slot, value in given.items():
                    table, index = _slot(v, slot)
                    table[index] = value
                self.assertEqual(script_eval(script, argument, v), want)
                for slot, value in left.items():
                    table, index = _slot(v, slot)
                    self.assertEqual(table[index], value, f"slot {slot}")

    def test_empty_condition_holds(self):
        self.assertTrue(script_test(""))
        self.assertFalse(script_test("0"))

    def test_variables(self):
        v = ScriptVars()
        script_eval("1 16 @ + 16 !", 0, v)
        script_eval("1 16 @ + 16 !", 0, v)
        self.assertEqual(v.slots[16], 2)
        v.slots[17] = 5
        self.assertEqual(script_eval("16 @ 17 @ < 0 # 8", 0, v), 8)
        v.slots[16] = 5
        self.assertEqual(script_eval("16 @ 17 @ < 0 # 8", 0, v), 0)

    def test_restart_counting_block(self):
        v = ScriptVars()
        script_eval("3 @ 0 = { 14 @ 1 + 14 ! }", 0, v)
        self.assertEqual(v.slots[14], 1)
        v.slots[3] = 10
        script_eval("3 @ 0 = { 14 @ 1 + 14 ! }", 0, v)
        self.assertEqual(v.slots[14], 1)

    def test_objectives_store_rule(self):
        v = ScriptVars()
        v.slots[16] = 4
        v.slots[3] = 100
        script_eval("0 16 !", 0, v)
        self.assertEqual(v.slots[16], 4)
        script_eval("16 !", 0, v)  # the value pop is the initial 1
        self.assertEqual(v.slots[16], 1)
        script_eval("0 16 ! 16 !", 0, v)  # empty stack for the value: 0, kept
        self.assertEqual(v.slots[16], 1)
        v.slots[3] = 0
        script_eval("0 16 !", 0, v)
        self.assertEqual(v.slots[16], 0)

    def test_index_windows(self):
        v = ScriptVars()
        v.slots[26] = 1234
        self.assertEqual(script_eval("50 @", 0, v), 1234)
        self.assertEqual(script_eval("26 @", 0, v), 1234)
        script_eval("300 63 !", 0, v)
        self.assertEqual(v.slots[39], 300)
        script_eval("77 105 !", 0, v)
        self.assertEqual(v.locals[5], 77)
        self.assertEqual(script_eval("105 @", 0, v), 77)

    def test_random_and_objectives(self):
        v = ScriptVars()
        v.random = list(range(100, 132))
        v.objective_flags[9] = 1
        self.assertEqual(script_eval(f"3 {RANDOM}", 0, v), 103)
        self.assertEqual(script_eval(f"35 {RANDOM}", 0, v), 103)
        self.assertEqual(script_eval("9 $", 0, v), 1)
        self.assertEqual(script_eval("10 $", 0, v), 0)
        self.assertEqual(script_eval("500 $", 0, v), 0)

    def test_record_bytes_run_the_same(self):
        text = f"3 4 {LE} 2 {GE}"
        self.assertEqual(script_eval(script_bytes(text)), script_eval(text))
        self.assertEqual(script_eval(b"3 4 \xb2 9\0 junk"), 9)


if __name__ == "__main__":
    unittest.main()
