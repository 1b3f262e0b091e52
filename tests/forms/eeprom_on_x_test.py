#!/usr/bin/env python3
"""The user-EEPROM editor as an operator uses it on a real X server (Xvfb
with openbox, driven by xdotool), against the emulated board, in a French
environment: a value typed into the 8-bit view reaches the board, "Sauver
Fichier" writes the board's bytes over an existing file without asking,
"Charger Fichier" writes the file's bytes back and refuses a FIFO without
waiting on it, an Open dialog takes a name that does not exist, the file
dialogs speak French, and the editor, whose design place is partly off a
1600-pixel screen, is moved fully onto it.

Usage: eeprom_on_x_test.py HOST LIBCRVN2 EMULATOR"""
import os
import sys
import time

from x_session import DEADLINE_S, Session, fail, poll, until

CAPTION = "Mémoire sauvegardée Utilisateur"
ADDRESS = 3128 + 8  # offset 8: row 9 of the 8-bit grid


def board_byte(s, address):
    result, value = s.send("read %d" % address).split()
    return int(value) if result == "1" else None


def usrprm_has(path, line):
    """Whether the file's 8-bit grid section holds the text line."""
    try:
        data = open(path, "rb").read()
    except OSError:
        return False
    if data[:4] != b"\x02\x00\x00\x00":
        return False
    text = data[12:].decode("utf-16-le", errors="replace")
    return line in text.split("\r\n")


def frame_on_screen(s, window, width, height):
    """The window's frame (left, top, right, bottom) once the window manager
    has put one around it and it lies fully on the screen, else None."""
    extents = s.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"]).split("=")[-1].split(",")
    if len(extents) != 4:
        return None
    left, right, top, bottom = (int(e) for e in extents)
    # The client area on the screen, as the X server has it.
    info = {}
    for line in s.run(["xwininfo", "-id", window]).splitlines():
        key, _, value = line.strip().partition(":")
        info[key] = value.strip()
    x, y, w, h = (int(info[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
    frame = (x - left, y - top, x + w + right, y + h + bottom)
    return frame if frame[0] >= 0 and frame[1] >= 0 and frame[2] <= width and frame[3] <= height else None


def main():
    if len(sys.argv) != 4:
        fail(__doc__)
    # Narrower than the editor's design place, (1323, 159), needs.
    s = Session(*sys.argv[1:], screen="1600x1200x24")
    try:
        if s.send("eeprom 100") != "ok":
            fail("the host did not open the editor")
        editor = s.window(CAPTION)
        # Moved onto the screen, decorations included, once the window
        # manager has framed it; its top kept.
        frame = until("the editor's frame, on the screen", lambda: frame_on_screen(s, editor, 1600, 1200))
        if frame[1] != 159:
            fail("the editor's top moved: %r" % (frame,))

        def enter_at_row_9(text):
            """Row 1's "Decimal" cell, then down to row 9 (offset 8), type,
            Return; until the board holds the value. On a loaded machine the
            first click can reach the editor before it takes input (its grid
            not yet laid out), so the same entry is made again, at most three
            times: entering the same value in the same cell twice writes the
            same byte."""
            for _ in range(3):
                s.click(editor, 114, 77)
                s.keys(*["Down"] * 8)
                s.type(text)
                s.keys("Return")
                if poll(lambda: board_byte(s, ADDRESS) == int(text), DEADLINE_S / 2):
                    return
            fail("timed out waiting for the typed %s on the board" % text)

        def name_in_dialog(button_x, title, path):
            """Presses the editor's button at button_x and types path into
            the file dialog it opens (Return is the caller's)."""
            s.click(editor, button_x, 412)
            s.activate(s.window(title))
            s.keys("ctrl+a")
            s.type(path)

        def load(path):
            name_in_dialog(448, "Ouvrir", path)
            s.keys("Return")

        def message_answered(what):
            """The editor's message box comes up; Return closes it."""
            until(what, lambda: len(s.windows(CAPTION)) == 2)
            s.keys("Return")
            until("the message to close", lambda: len(s.windows(CAPTION)) == 1)

        enter_at_row_9("9")

        # Saved over an existing file: no question, the board's bytes.
        saved = os.path.join(s.dir, "valeurs.UsrPrm")
        open(saved, "wb").write(b"old")
        name_in_dialog(320, "Enregistrer sous", saved)
        started = time.monotonic()
        s.keys("Return")
        until("the saved file", lambda: usrprm_has(saved, "1,9,9"))
        print("save: %.2f s" % (time.monotonic() - started))
        until("the save dialog to close", lambda: not s.windows("Enregistrer sous"))

        enter_at_row_9("5")

        load(saved)
        until("the file's 9 back on the board", lambda: board_byte(s, ADDRESS) == 9)

        # A FIFO nobody writes into: refused unopened, with the window's
        # message, while the window goes on answering.
        fifo = os.path.join(s.dir, "tube.UsrPrm")
        os.mkfifo(fifo)
        load(fifo)
        message_answered("the FIFO's message")

        # A name that does not exist is the dialog's answer; the load says why
        # it read nothing.
        load(os.path.join(s.dir, "absent.UsrPrm"))
        message_answered("the load's message")
    finally:
        s.close()
    print("ok")


if __name__ == "__main__":
    main()
