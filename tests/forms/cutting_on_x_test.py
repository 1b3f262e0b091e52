#!/usr/bin/env python3
"""The oxy-fuel dialog's jog buttons as an operator uses them on a real X
server (Xvfb with openbox, driven by xdotool), against the emulated board
program, whose command log is the assertion: a jog held while its window is
unmapped or minimised gets its stop on the board although the release never
comes; while the plasma dialog the host opens is up, the oxy-fuel dialog a
script opened beneath it takes no click (no jog, no cancel); once the plasma
dialog has closed, it jogs and closes again.

Usage: cutting_on_x_test.py HOST LIBCRVN2 EMULATOR"""
import sys

from x_session import Session, fail, until

OXY = "Kelmo Conditions de coupe Oxycoupage"
PLASMA = "Kelmo Conditions de coupe"
MOVE = "MoveProfileAbsBuf"
STOP = "SlowStopAllAndClear"
# Client points: BtnXP (in GroupBox5 at 648, 8) and m_CancelButton.
JOG_X_PLUS = ("821", "95")
CANCEL = ("329", "372")
# The sequence's manual-control step opens the dialog from the script.
SCRIPT = "function EventManualControl()\n  OxySettingDlg()\n  return 0\nend\n"


def main():
    if len(sys.argv) != 4:
        fail(__doc__)
    s = Session(*sys.argv[1:], files={"CRVN2DLLScript.lua": SCRIPT})
    try:
        if s.send("event 0") != "0":
            fail("the manual-control step was not announced")
        oxy = s.window(OXY)

        def xdotool(*args):
            s.run(["xdotool"] + list(args))

        def press_jog():
            moves = s.board_commands(MOVE)
            s.activate(oxy)
            xdotool("mousemove", "--window", oxy, *JOG_X_PLUS, "mousedown", "1")
            until("the jog's move on the board", lambda: s.board_commands(MOVE) > moves)

        def restore():
            xdotool("windowmap", "--sync", oxy)
            s.activate(oxy)

        losses = [
            ("unmapped", lambda: xdotool("windowunmap", "--sync", oxy)),
            ("minimised", lambda: xdotool("windowminimize", "--sync", oxy)),
        ]
        for what, lose in losses:
            stops = s.board_commands(STOP)
            press_jog()
            lose()
            until("the stop after the window was " + what, lambda: s.board_commands(STOP) > stops)
            xdotool("mouseup", "1")
            restore()

        # The host's modal plasma dialog over the script's oxy-fuel dialog.
        s.host.stdin.write("plasma\n")
        s.host.stdin.flush()
        plasma = s.window(PLASMA)
        moves, stops = s.board_commands(MOVE), s.board_commands(STOP)
        xdotool("mousemove", "--window", oxy, *JOG_X_PLUS, "click", "1")
        xdotool("mousemove", "--window", oxy, *CANCEL, "click", "1")
        s.activate(plasma)
        s.keys("Escape")
        until("the plasma dialog to close", lambda: not s.windows(PLASMA))
        if s.host.stdout.readline().strip() != "plasma 2":
            fail("the plasma dialog did not end as cancelled")
        if not s.windows(OXY):
            fail("a click on the oxy-fuel dialog's cancel button went through under the modal dialog")

        # Its own again: a jog (only this one reaches the board) and its cancel.
        press_jog()
        xdotool("mouseup", "1")
        until("the stop at the release", lambda: s.board_commands(STOP) > stops)
        if s.board_commands(MOVE) != moves + 1:
            fail("a jog clicked under the modal dialog reached the board")
        s.click(oxy, *CANCEL)
        until("the oxy-fuel dialog to close", lambda: not s.windows(OXY))
    finally:
        s.close()
    print("ok")


if __name__ == "__main__":
    main()
