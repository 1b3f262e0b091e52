"""A desktop session for the library's windows as an operator uses them: an
X server of its own (Xvfb, a free display number), openbox, the emulated
board program with its command log, and the test host (x_host.c) copied into
a folder of its own, where the library reads its scripts and writes its
settings. Windows are found by title and driven with xdotool; every wait is
on a condition, never a fixed time."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

DEADLINE_S = 20  # for each awaited condition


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
    def __init__(self, host, lib, emulator, screen="1280x1024x24", files=None):
        """files: name -> text, written beside the host before it starts."""
        self.procs = []
        self.dir = tempfile.mkdtemp(prefix="crvn2-x-")
        self.env = dict(os.environ)
        self.env.update({"HOME": self.dir, "XDG_CONFIG_HOME": self.dir, "XDG_RUNTIME_DIR": self.dir,
                         "LANG": "fr_FR.UTF-8", "LANGUAGE": "fr", "QT_QPA_PLATFORM": "xcb",
                         "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"})
        for name in ("LC_ALL", "LC_MESSAGES", "WAYLAND_DISPLAY", "CRVN2_SCREENSHOT_DIR"):
            self.env.pop(name, None)
        r, w = os.pipe()
        # -noreset: a server that reset when its last client left (a look
        # with xprop or xdotool) would refuse a client connecting meanwhile.
        self.spawn(["Xvfb", "-displayfd", str(w), "-noreset", "-screen", "0", screen, "-nolisten", "tcp"],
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
        self.board_log = os.path.join(self.dir, "board.log")
        self.spawn([emulator, "--dir", boards, "--log", self.board_log], stdout=subprocess.DEVNULL)
        until("the emulated board", lambda: os.path.isdir(boards) and any(n.endswith(".sock") for n in os.listdir(boards)))
        self.env["CRVN2_DEVICE_DIR"] = boards
        folder = os.path.join(self.dir, "host")
        os.mkdir(folder)
        for name, text in (files or {}).items():
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        copy = os.path.join(folder, os.path.basename(host))
        shutil.copy2(host, copy)
        self.host = self.spawn([copy, lib], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.host.stdout.readline().strip() != "ready":
            fail("the host did not start")

    def spawn(self, argv, **kw):
        p = subprocess.Popen(argv, env=self.env, **kw)
        self.procs.append(p)
        return p

    def run(self, argv):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True).stdout

    def send(self, command):
        """One command to the host; returns the line it answers."""
        self.host.stdin.write(command + "\n")
        self.host.stdin.flush()
        return self.host.stdout.readline().strip()

    def board_commands(self, command):
        """How many commands the board has decoded so far that begin with
        command: a name ("SlowStopAllAndClear"), or a name and its first
        fields ("SetOutput output=12 state=0")."""
        try:
            with open(self.board_log) as f:
                return sum(1 for line in f if (line.split(": ", 1)[-1].rstrip("\n") + " ").startswith(command + " "))
        except OSError:
            return 0

    def windows(self, name):
        """The visible windows whose title is name (compared here: xdotool's
        patterns do not take every UTF-8 title)."""
        ids = self.run(["xdotool", "search", "--onlyvisible", "--name", "."]).split()
        return [i for i in ids if self.run(["xdotool", "getwindowname", i]).rstrip("\n") == name]

    def window(self, name):
        return until("the window " + name, lambda: self.windows(name))[0]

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
