#!/usr/bin/env python3
"""The BASIC editor as a user types into it on a real X server (Xvfb with
openbox, driven by xdotool), against the emulated board: lines whose last
word begins a completion template keep their line breaks when Return ends
them, a template is taken only once the user moves into the list, and
Ctrl+A or Shift+Home followed by typing or BackSpace replaces the
selection. "Write RAM" sends the editor's lines; the board's command log
holds the bytes it received.

Usage: basic_on_x_test.py HOST LIBCRVN2 EMULATOR"""
import sys

from x_session import Session, fail, until

CAPTION = "Corvane Basic controller"
EDITOR = (200, 120)  # inside the program editor
WRITE_RAM = (445, 38)


def programs(s):
    """The programs "Write RAM" sent so far, in order: the console bytes the
    board received, cut at each "new" command, as lists of lines."""
    data = bytearray()
    try:
        with open(s.board_log) as f:
            for line in f:
                text = line.split(": ", 1)[-1]
                if text.startswith("BasicControl kind=1 ") and " data=" in text:
                    hex_bytes = text.split(" data=", 1)[1].strip()
                    if hex_bytes != "-":  # nothing sent
                        data += bytes.fromhex(hex_bytes)
    except OSError:
        return []
    sent = data.decode("cp1252").split("\x03new\n")[1:]
    return [p.rstrip("\n").split("\n") if p.strip("\n") else [] for p in sent]


def main():
    if len(sys.argv) != 4:
        fail(__doc__)
    s = Session(*sys.argv[1:])
    try:
        if s.send("basic") != "ok":
            fail("the host did not open the BASIC window")
        window = s.window(CAPTION)

        def write_ram_and_expect(lines):
            sent = len(programs(s))
            s.click(window, *WRITE_RAM)
            got = until("the program on the board", lambda: programs(s)[sent:])
            if got[0] != lines:
                fail("the board received %r, not %r" % (got[0], lines))

        s.click(window, *EDITOR)
        # Return ends each line, beside the list or not; Down then Return
        # takes the template.
        for text in ("x = Timer", "y = 2", "Probe", "Unlock", "x = MAX", "y = 2"):
            s.type(text)
            s.keys("Return")
        s.type("z = MAX")
        s.keys("Down", "Return")
        write_ram_and_expect(["1 x = Timer", "2 y = 2", "3 Probe", "4 Unlock", "5 x = MAX", "6 y = 2",
                              "7 z = Max(Value1,Value2)"])

        # Typing over everything selected, then BackSpace over a selection.
        s.click(window, *EDITOR)
        s.keys("ctrl+a")
        s.type("print 7")
        s.keys("Return")
        s.type("pause 5")
        s.keys("shift+Home", "BackSpace")
        s.type("end")
        write_ram_and_expect(["1 print 7", "2 end"])
        print("ok")
    finally:
        s.close()


if __name__ == "__main__":
    main()
