#!/usr/bin/env python3
"""The oxy-fuel dialog's jog buttons as an operator uses them on a real X
server (Xvfb with openbox, driven by xdotool), against the emulated board
program, whose command log is the assertion: a jog held while its window is
unmapped or minimised gets its stop on the board although the release never
comes, and a held igniter goes off; while the plasma dialog the host opens is up, the oxy-fuel dialog a
script opened beneath it takes no click (no jog, no cancel); once the plasma
dialog has closed, it jogs and closes again.

Usage: cutting_on_x_test.py HOST LIBCRVN2 EMULATOR"""
import sys

from x_session import Session, fail, until

OXY = "Kelmo Conditions de coupe Oxycoupage"
PLASMA = "Kelmo Conditions de coupe"
MOVE = "MoveProfileAbsBuf"
STOP = "SlowStopAllAndClear"
IGNITER = 12
IGNITER_ON = "SetOutput output=%d state=1" % IGNITER
IGNITER_OFF = "SetOutput output=%d state=0" % IGNITER
# Client points: BtnXP (in GroupBox5 at 648, 8), BitBtnBougie (in
# GroupBoxControlManuel at 384, 8) and m_CancelButton.
JOG_X_PLUS = ("821", "95")
IGNITER_BUTTON = ("516", "364")
CANCEL = ("329", "372")
# The sequence's manual-control step opens the dialog from the script.
SCRIPT = "function EventManualControl()\n  OxySettingDlg()\n  return 0\nend\n"
SETTINGS = "[OXYCOUPAGE]\r\nNoOutputBougie=%d\r\n" % IGNITER


def main():
    if len(sys.argv) != 4:
        fail(__doc__)
    s = Session(*sys.argv[1:], files={"CRVN2DLLScript.lua": SCRIPT, "CRVN2.INI": SETTINGS})
    try:
        if s.send("event 0") != "0":
            fail("the manual-control step was not announced")
        oxy = s.window(OXY)

        def xdotool(*args):
            s.run(["xdotool"] + list(args))

        def press(point, started):
            before = s.board_commands(started)
            s.activate(oxy)
            xdotool("mousemove", "--window", oxy, *point, "mousedown", "1")
            until("the press's %s on the board" % started, lambda: s.board_commands(started) > before)

        def press_jog():
            press(JOG_X_PLUS, MOVE)

        def restore():
            xdotool("windowmap", "--sync", oxy)
            s.activate(oxy)

        unmap = ("unmapped", lambda: xdotool("windowunmap", "--sync", oxy))
        minimise = ("minimised", lambda: xdotool("windowminimize", "--sync", oxy))
        losses = [  # the button, what its press sends, what must follow, how the window goes
            (JOG_X_PLUS, MOVE, STOP, unmap),
            (JOG_X_PLUS, MOVE, STOP, minimise),
            (IGNITER_BUTTON, IGNITER_ON, IGNITER_OFF, unmap),
        ]
        for point, started, ended, (what, lose) in losses:
            ends = s.board_commands(ended)
            press(point, started)
            lose()
            until("%s after the window was %s" % (ended, what), lambda: s.board_commands(ended) > ends)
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
