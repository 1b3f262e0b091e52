#!/usr/bin/env python3
"""The user-EEPROM editor as an operator uses it on a real X server (Xvfb
with openbox, driven by xdotool), against the emulated board, in a French
environment: a value typed into the 8-bit view reaches the board, "Sauver
Fichier" writes the board's bytes over an existing file without asking,
"Charger Fichier" writes the file's bytes back, an Open dialog takes a name
that does not exist, and the file dialogs speak French.

Usage: eeprom_on_x_test.py HOST LIBCRVN2 EMULATOR"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

CAPTION = "Mémoire sauvegardée Utilisateur"
ADDRESS = 3128 + 8  # offset 8: row 9 of the 8-bit grid
DEADLINE_S = 20     # for each awaited condition; never a fixed wait


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def poll(condition, seconds):
    """Polls condition until it is true (returns its value) or seconds pass
    (returns None)."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    return None


def until(what, condition):
    """Polls condition until it is true (returns its value) or the deadline."""
    value = poll(condition, DEADLINE_S)
    if not value:
        fail("timed out waiting for " + what)
    return value


class Session:
    def __init__(self, host, lib, emulator):
        self.procs = []
        self.dir = tempfile.mkdtemp(prefix="crvn2-eeprom-x-")
        self.env = dict(os.environ)
        self.env.update({"HOME": self.dir, "XDG_CONFIG_HOME": self.dir, "XDG_RUNTIME_DIR": self.dir,
                         "LANG": "fr_FR.UTF-8", "LANGUAGE": "fr", "QT_QPA_PLATFORM": "xcb",
                         "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"})
        self.env.pop("LC_ALL", None)
        self.env.pop("LC_MESSAGES", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        r, w = os.pipe()
        # Wide enough for the editor at its design place, (1323, 159).
        self.spawn(["Xvfb", "-displayfd", str(w), "-screen", "0", "2048x1200x24", "-nolisten", "tcp"],
                   pass_fds=(w,))
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        if not number:
            fail("Xvfb gave no display")
        self.env["DISPLAY"] = ":" + number
        self.spawn(["openbox", "--sm-disable"])
        until("the window manager", lambda: "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]))
        boards = os.path.join(self.dir, "boards")
        self.spawn([emulator, "--dir", boards], stdout=subprocess.DEVNULL)
        until("the emulated board", lambda: os.path.isdir(boards) and any(n.endswith(".sock") for n in os.listdir(boards)))
        self.env["CRVN2_DEVICE_DIR"] = boards
        self.host = self.spawn([host, lib], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.host.stdout.readline().strip() != "ready":
            fail("the host did not open the editor")

    def spawn(self, argv, **kw):
        p = subprocess.Popen(argv, env=self.env, **kw)
        self.procs.append(p)
        return p

    def run(self, argv):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True).stdout

    def windows(self, name):
        """The visible windows whose title is name (compared here: xdotool's
        patterns do not take every UTF-8 title)."""
        ids = self.run(["xdotool", "search", "--onlyvisible", "--name", "."]).split()
        return [i for i in ids if self.run(["xdotool", "getwindowname", i]).rstrip("\n") == name]

    def window(self, name):
        return until("the window " + name, lambda: self.windows(name))[0]

    def board_byte(self, address):
        self.host.stdin.write("read %d\n" % address)
        self.host.stdin.flush()
        result, value = self.host.stdout.readline().split()
        return int(value) if result == "1" else None

    def activate(self, window):
        """Raises the window and waits until it holds the keyboard focus: the
        window manager hands it over on its own time, and keys sent before
        that reach another window."""
        self.run(["xdotool", "windowactivate", "--sync", window])
        until("the focus on " + window, lambda: self.run(["xdotool", "getwindowfocus"]).strip() == window)

    def click(self, window, x, y):
        self.activate(window)
        self.run(["xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1"])

    def keys(self, *keys):
        self.run(["xdotool", "key", "--delay", "20"] + list(keys))

    def type(self, text):
        self.run(["xdotool", "type", "--delay", "10", text])

    def close(self):
        try:
            self.host.stdin.write("quit\n")
            self.host.stdin.flush()
            self.host.wait(timeout=DEADLINE_S)
        except Exception:
            pass
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(self.dir, ignore_errors=True)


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


def main():
    if len(sys.argv) != 4:
        fail(__doc__)
    s = Session(*sys.argv[1:])
    try:
        editor = s.window(CAPTION)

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
                if poll(lambda: s.board_byte(ADDRESS) == int(text), DEADLINE_S / 2):
                    return
            fail("timed out waiting for the typed %s on the board" % text)

        enter_at_row_9("9")

        # Saved over an existing file: no question, the board's bytes.
        saved = os.path.join(s.dir, "valeurs.UsrPrm")
        open(saved, "wb").write(b"old")
        s.click(editor, 320, 412)
        dialog = s.window("Enregistrer sous")
        s.activate(dialog)
        s.keys("ctrl+a")
        s.type(saved)
        started = time.monotonic()
        s.keys("Return")
        until("the saved file", lambda: usrprm_has(saved, "1,9,9"))
        print("save: %.2f s" % (time.monotonic() - started))
        until("the save dialog to close", lambda: not s.windows("Enregistrer sous"))

        enter_at_row_9("5")

        s.click(editor, 448, 412)
        dialog = s.window("Ouvrir")
        s.activate(dialog)
        s.keys("ctrl+a")
        s.type(saved)
        s.keys("Return")
        until("the file's 9 back on the board", lambda: s.board_byte(ADDRESS) == 9)

        # A name that does not exist is the dialog's answer; the load says why
        # it read nothing.
        s.click(editor, 448, 412)
        dialog = s.window("Ouvrir")
        s.activate(dialog)
        s.keys("ctrl+a")
        s.type(os.path.join(s.dir, "absent.UsrPrm"))
        s.keys("Return")
        until("the load's message", lambda: len(s.windows(CAPTION)) == 2)
        s.keys("Return")
        until("the message to close", lambda: len(s.windows(CAPTION)) == 1)
    finally:
        s.close()
    print("ok")


if __name__ == "__main__":
    main()
