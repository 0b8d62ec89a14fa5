import unittest

import kitpath  # noqa: F401

from kit.script import GE, LE, NE, RANDOM, ScriptVars, script_bytes, script_eval, script_test


class Examples(unittest.TestCase):
    def test_results(self):
        cases = [
            ("", 1),
            ("0", 0),
            ("5 3 -", 2),
            ("3 5 <", 1),
            ("7 2 %", 1),
            ("7 2 /", 3),
            ("+", 1),
            ("0 { 99 } 5", 5),
            ("1 { 99 } 5", 5),
            ("0 {a}b 7", 7),
            ("0 42 # 9", 42),
            ("1 42 # 9", 9),
            ("12abc", 12),
            ("-5", -1),  # a - b of the initial 1 and an empty pop: 0 - 1
            ("0 7 -", -7),
            ("0 7 - 2 /", -3),
            ("0 7 - 2 %", -1),
            ("2 3 *", 6),
            ("4294967295", -1),
            ("4294967296", 0),
            ("65536 65536 *", 0),
            ("2147483647 1 +", -2147483648),
            ("3 3 =", 1),
            (f"3 3 {NE}", 0),
            (f"3 4 {NE}", 1),
            (f"3 3 {LE}", 1),
            (f"4 3 {LE}", 0),
            (f"3 3 {GE}", 1),
            (f"2 3 {GE}", 0),
            ("3 4 >", 0),
            ("1 0 &", 0),
            ("2 3 &", 1),
            ("0 0 |", 0),
            ("0 5 |", 1),
            ("0 ~", 1),
            ("5 ~", 0),
            ("~", 0),
            ("0 { 1 { 2 } 3 } 4", 4),
            ("0 { 1 { 2 } 3 }x 4", 4),
            ("0 { 9", 1),  # unmatched: skips to the end; the initial 1 is left
            ("1 { 9", 9),
            ("}", 1),
            ("hello", 1),
            ("5\t3\n-", 2),
        ]
        for text, want in cases:
            with self.subTest(text=text):
                self.assertEqual(script_eval(text), want)

    def test_argument(self):
        self.assertEqual(script_eval("?", 7), 7)
        self.assertEqual(script_eval("? 1 +", 0), 1)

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

    def test_open_limits_are_harmless(self):
        # The model's choices at limits the game leaves open: invalid
        # indexes read 0 and store nothing, division by 0 gives 0, pushes
        # beyond 20 entries are dropped.
        v = ScriptVars()
        for index in (40, 49, 64, 99, 200, 4294967295):
            with self.subTest(index=index):
                self.assertEqual(script_eval(f"5 {index} ! {index} @", 0, v), 0)
        self.assertEqual(script_eval("5 35 ! 35 @", 0, v), 0)
        self.assertEqual(script_eval("7 0 /"), 0)
        self.assertEqual(script_eval("7 0 %"), 0)
        self.assertEqual(script_eval(" ".join(["2"] * 25)), 2)
        self.assertEqual(script_eval("0 2147483648 - 0 1 - /"), -2147483648)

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
