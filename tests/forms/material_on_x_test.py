#!/usr/bin/env python3
"""The plasma material table as an operator uses it on a real X server
(Xvfb with openbox, driven by xdotool), opened with "Edition" from the
plasma dialog the host shows: a material typed in at once (the keyboard
is on the grid's current cell, not on "Sauvegarder"), a row dragged by its
number to another place, a column's edge dragged in the header, an
incomplete row left with Shift+Tab and, from a cell's editor, with Down,
refused each time with the message box, then "Sauvegarder"; the file the
table writes beside the host is the assertion.

Usage: material_on_x_test.py HOST LIBCRVN2 EMULATOR"""
import os
import sys

from x_session import Session, fail, until

PLASMA = "Kelmo Conditions de coupe"
TABLE = "Conditions de coupe"
ERROR = "Erreur de saisie"
EDITION = ("331", "38")       # ButtonEditMatiere in GroupBox1
SAVE = ("813", "280")         # OKBtn "Sauvegarder"
# The grid at (8, 24): a frame, the title row (42 px), rows of 21 px; the
# number column is 30 px wide, the name column 157 px.
NUMBER_X = 8 + 2 + 15
HEADER_Y = 24 + 2 + 21
NAME_EDGE_X = 8 + 2 + 30 + 157 - 1


def row_y(row):
    return 24 + 2 + 42 + (row - 1) * 21 + 10


def main():
    if len(sys.argv) != 4:
        fail(__doc__)
    # Materials M2 to M7 in rows 2 to 7, as another program may write the
    # file: 8-bit text without a byte-order mark; row 1 holds the four
    # values a material needs and no name yet.
    table_file = ("14,99\r\n" + "".join("%d,1,%d\r\n" % (c, c - 1) for c in range(2, 6)) +
                  "".join("1,%d,M%d\r\n" % (r, r) for r in range(2, 8)))
    s = Session(*sys.argv[1:], files={"MaterialData.txt": table_file})
    try:
        def xdotool(*args):
            s.run(["xdotool"] + list(args))

        s.host.stdin.write("plasma\n")
        s.host.stdin.flush()
        plasma = s.window(PLASMA)
        s.click(plasma, *EDITION)
        table = s.window(TABLE)
        s.activate(table)

        # Typed before anything is clicked: row 1's name, its blank
        # included, goes into the cell shown current.
        s.type("Tole 10")
        s.keys("Return")

        # Row 7 dragged by its number onto row 2.
        xdotool("mousemove", "--window", table, str(NUMBER_X), str(row_y(7)), "mousedown", "1")
        xdotool("mousemove", "--window", table, str(NUMBER_X), str(row_y(4)))
        xdotool("mousemove", "--window", table, str(NUMBER_X), str(row_y(2)), "mouseup", "1")
        # The name column's edge 40 px to the right.
        xdotool("mousemove", "--window", table, str(NAME_EDGE_X), str(HEADER_Y), "mousedown", "1")
        xdotool("mousemove", "--window", table, str(NAME_EDGE_X + 20), str(HEADER_Y))
        xdotool("mousemove", "--window", table, str(NAME_EDGE_X + 40), str(HEADER_Y), "mouseup", "1")

        # Row 2 now holds a name without values: Shift+Tab out of its first
        # column is refused with the message box.
        def refused():
            box = s.window(ERROR)
            s.activate(box)
            s.keys("Return")
            until("the message box to close", lambda: not s.windows(ERROR))
            s.activate(table)

        s.click(table, str(NAME_EDGE_X + 20), str(row_y(2)))
        s.keys("shift+Tab")
        refused()
        # The cursor stands in the pierce height: typed there and left with
        # Down, the value goes in and the next missing one is named.
        s.type("3")
        s.keys("Down")
        refused()

        s.click(table, *SAVE)
        until("the table to close", lambda: not s.windows(TABLE))
        with open(os.path.join(s.dir, "host", "MaterialData.txt"), "rb") as f:
            data = f.read()
        if not data.startswith(b"\xff\xfe"):
            fail("the table was not written in UTF-16")
        lines = data[2:].decode("utf-16-le").split("\r\n")
        wanted = ["1,1,Tole 10", "2,1,1", "3,1,2", "4,1,3", "5,1,4",
                  "cw 1,197", "cw 2,78", "1,2,M7", "2,2,3", "1,3,M2", "1,7,M6", "0,2,2", "0,7,7"]
        missing = [w for w in wanted if w not in lines]
        if missing:
            fail("the saved table lacks %s" % missing)

        s.activate(plasma)
        s.keys("Escape")
        until("the plasma dialog to close", lambda: not s.windows(PLASMA))
        if s.host.stdout.readline().strip() != "plasma 2":
            fail("the plasma dialog did not end as cancelled")
    finally:
        s.close()
    print("ok")


if __name__ == "__main__":
    main()
