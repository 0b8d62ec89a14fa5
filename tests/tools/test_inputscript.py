import unittest

import kitpath  # noqa: F401

from kit.inputscript import KEY_NAMES, InputScript, InputScriptError, key_name, parse_input_script


class Writer(unittest.TestCase):
    def test_events_in_tick_order(self):
        s = (InputScript()
             .key_tap(30, "P")
             .key_down(10, "lshift")
             .mouse_move(10, 320, 240)
             .mouse_down(11, "left")
             .joystick_connect(0, (0, 1000, 0, 1000, 0, 255))
             .joystick_move(12, 500, 500, 128)
             .joystick_buttons(13, 3)
             .joystick_connect(13, stick=2)
             .joystick_move(13, 1, 2, stick=4)
             .joystick_disconnect(13, stick=1)
             .key_repeat(14, "Up")
             .deactivate(40).activate(50).close(60))
        self.assertEqual(
            s.text(),
            "0 joystick connect 0 1000 0 1000 0 255\n"
            "10 key down LShift\n"
            "10 mouse move 320 240\n"
            "11 mouse down left\n"
            "12 joystick move 500 500 128\n"
            "13 joystick buttons 3\n"
            "13 joystick 2 connect\n"
            "13 joystick 4 move 1 2\n"
            "13 joystick disconnect\n"
            "14 key repeat Up\n"
            "30 key tap P\n"
            "40 deactivate\n"
            "50 activate\n"
            "60 close\n",
        )

    def test_names_and_aliases(self):
        self.assertEqual(key_name("esc"), "Esc")
        self.assertEqual(key_name("Shift"), "LShift")
        self.assertEqual(key_name("CTRL"), "LCtrl")
        self.assertEqual(key_name("alt"), "LAlt")
        self.assertEqual(key_name("kpenter"), "KpEnter")
        self.assertEqual(len(KEY_NAMES), len(set(KEY_NAMES)))
        self.assertIn("F12", KEY_NAMES)
        self.assertIn("PrintScreen", KEY_NAMES)

    def test_validation(self):
        bad = [
            lambda s: s.key_down(0, "Hyper"),
            lambda s: s.key(0, "press", "A"),
            lambda s: s.key_down(-1, "A"),
            lambda s: s.key_down(1.5, "A"),
            lambda s: s.mouse_down(0, "middle"),
            lambda s: s.joystick_connect(0, (0, 10)),
            lambda s: s.joystick_connect(0, (10, 0, 0, 10)),
            lambda s: s.joystick_move(0, -1, 0),
            lambda s: s.joystick_move(0, 0, 1 << 32),
            lambda s: s.joystick_buttons(0, -1),
            lambda s: s.joystick_connect(0, stick=0),
            lambda s: s.joystick_move(0, 1, 1, stick=5),
        ]
        for i, make in enumerate(bad):
            with self.subTest(case=i), self.assertRaises(InputScriptError):
                make(InputScript())


class Parser(unittest.TestCase):
    def test_round_trip_with_comments(self):
        text = (
            "# pause and resume\n"
            "\n"
            "5 key down P   # pause\n"
            "6 key up p\n"
            "20 key tap P\n"
            "21 joystick connect\n"
            "22 joystick move 1 2\n"
            "23 joystick disconnect\n"
            "24 joystick 2 connect 0 10 0 10\n"
            "25 joystick 2 buttons 1\n"
            "30 mouse up right\n"
            "31 close\n"
        )
        s = parse_input_script(text)
        self.assertEqual(len(s.events), 10)
        self.assertEqual(parse_input_script(s.text()).text(), s.text())

    def test_errors_name_the_line(self):
        cases = {
            "1 key down Nope\n": "line 1",
            "\n\nx key down A\n": "line 3",
            "1 bounce\n": "line 1",
            "1\n": "line 1",
            "1 joystick move 1\n": "line 1",
            "1 joystick connect 1 2 3\n": "line 1",
            "1 joystick 5 connect\n": "line 1",
            "1 joystick 2\n": "line 1",
            "1 close now\n": "line 1",
            "1 mouse move 1 y\n": "line 1",
        }
        for text, where in cases.items():
            with self.subTest(text=text):
                with self.assertRaises(InputScriptError) as cm:
                    parse_input_script(text)
                self.assertIn(where, str(cm.exception))


if __name__ == "__main__":
    unittest.main()
