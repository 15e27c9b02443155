#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""End to end: huemix in a real X server, its red thumb dragged with xdotool.

Starts its own Xvfb on a free display, starts huemix, and checks from screenshots that the
swatch and the red boxes change at every step of a drag (before the button is released), that
the release keeps the position, and that Page Down and Up move the focused bar by 2 and 1.
It checks the window as a desktop sees it too: its outer corner at its place, a normal
top-level window of class huemix with icon name huemix, fixed in size, with no leader window.
With --window-manager the session has a real window manager (openbox), which frames the
window and lists it for a taskbar.
Usage: drag_test.py [--window-manager] HUEMIX [SHOT_DIR]. Exits 0 on success, 1 on failure,
77 when a tool is missing.
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

try:
    from PIL import Image, ImageChops
except ImportError:
    print("SKIP: Pillow (python3-pil) is missing")
    sys.exit(77)

IMPORT = "/usr/bin/import"  # ImageMagick's own, not a stand-in elsewhere on the path
PLACE = (192, 133)  # Form1's outer corner, its frame included
CLIENT = (289, 186)
WINDOW = None  # where Form1's client area lies on the screen, once it is shown
SWATCH = (10, 10, 129, 167)
TRACKBAR1 = (152, 16, 41, 97)
EDIT1 = (152, 120, 33, 24)
EDIT4 = (152, 152, 33, 24)
GREY = (0x80, 0x80, 0x80)

processes = []


def stop_all(*_):
    for process in reversed(processes):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
    processes.clear()


def fail(message):
    print("FAIL:", message)
    stop_all()
    sys.exit(1)


def start_xvfb():
    """Xvfb picks a free display itself and writes its number to the pipe."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    processes.append(server)
    os.close(write_end)
    text = b""
    deadline = time.monotonic() + 20
    while not text.endswith(b"\n"):
        if time.monotonic() > deadline or not select.select([read_end], [], [], 1)[0]:
            if server.poll() is not None or time.monotonic() > deadline:
                fail("Xvfb did not start")
            continue
        chunk = os.read(read_end, 16)
        if not chunk:
            fail("Xvfb closed its display pipe")
        text += chunk
    os.close(read_end)
    return ":" + text.decode().strip()


def start_openbox(env):
    """A real window manager, with its default settings; ready once it names itself."""
    config = tempfile.mkdtemp(prefix="huemix-openbox-")
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=dict(env, XDG_CONFIG_HOME=config),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    processes.append(manager)
    deadline = time.monotonic() + 20
    while "window id" not in xprop(env, "-root", "_NET_SUPPORTING_WM_CHECK"):
        if time.monotonic() > deadline or manager.poll() is not None:
            fail("openbox did not start")
        time.sleep(0.1)


def xprop(env, *args):
    return subprocess.run(["xprop", *args], env=env, capture_output=True, text=True, timeout=10).stdout


def frame_extents(env, wid):
    """The frame's left, right, top and bottom widths; none without a window manager."""
    text = xprop(env, "-id", wid, "_NET_FRAME_EXTENTS")
    if "=" not in text:
        return (0, 0, 0, 0)
    return tuple(int(v) for v in text.split("=", 1)[1].split(","))


def check_desktop_window(env, wid, managed):
    """The properties a desktop reads to list, name and place the window."""
    expected = {
        "WM_NAME": 'WM_NAME(STRING) = "Huemix"',
        "WM_CLASS": 'WM_CLASS(STRING) = "huemix", "huemix"',
        "WM_ICON_NAME": 'WM_ICON_NAME(STRING) = "huemix"',
        "_NET_WM_ICON_NAME": '_NET_WM_ICON_NAME(UTF8_STRING) = "huemix"',
        "_NET_WM_WINDOW_TYPE": "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL",
        "WM_TRANSIENT_FOR": "WM_TRANSIENT_FOR:  not found.",
        "WM_CLIENT_LEADER": "WM_CLIENT_LEADER:  not found.",
    }
    for name, line in expected.items():
        got = xprop(env, "-id", wid, name).strip()
        if got != line:
            fail("%s is %r, not %r" % (name, got, line))
    hints = xprop(env, "-id", wid, "WM_HINTS")
    if "group leader" in hints:
        fail("the window names a group leader: " + hints)
    sizes = xprop(env, "-id", wid, "WM_NORMAL_HINTS")
    for bound in ("minimum", "maximum"):
        if "program specified %s size: 289 by 186" % bound not in sizes:
            fail("the size is not fixed at 289 x 186: " + sizes)
    if managed:
        if wid_hex(wid) not in xprop(env, "-root", "_NET_CLIENT_LIST"):
            fail("the window manager does not list the window")
        state = xprop(env, "-id", wid, "_NET_WM_STATE")
        if "SKIP_TASKBAR" in state or "SKIP_PAGER" in state:
            fail("the window keeps out of the taskbar: " + state)
        actions = xprop(env, "-id", wid, "_NET_WM_ALLOWED_ACTIONS")
        for action in ("_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MOVE"):
            if action not in actions:
                fail("the window manager does not offer %s: %s" % (action, actions))
        for action in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"):
            if action in actions:
                fail("the window manager offers %s: %s" % (action, actions))
    print("a normal window of class huemix, icon name huemix, no leader window%s"
          % (", listed by the window manager" if managed else ""))


def wid_hex(wid):
    return "0x%x" % int(wid)


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, timeout=10).stdout


def find_window(env):
    """The mapped window captioned exactly "Huemix" (xdotool's search ignores case)."""
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        for wid in xdotool(env, "search", "--onlyvisible", "--name", "^Huemix$").split():
            if xdotool(env, "getwindowname", wid).strip() == "Huemix":
                return wid
        time.sleep(0.1)
    fail("no window captioned Huemix appeared")


def geometry(env, wid):
    """The client area's place on the screen and its size (xdotool's place counts a frame twice)."""
    text = subprocess.run(["xwininfo", "-id", wid], env=env, capture_output=True, text=True, timeout=10).stdout
    values = dict(line.strip().split(":", 1) for line in text.splitlines() if ":" in line)
    return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def screenshot(env, path):
    subprocess.run([IMPORT, "-window", "root", path], env=env, check=True, timeout=20)
    with Image.open(path) as shot:
        x, y, w, h = WINDOW
        return shot.convert("RGB").crop((x, y, x + w, y + h))


def crop(window, place):
    x, y, w, h = place
    return window.crop((x, y, x + w, y + h))


def swatch_colour(window):
    """The swatch's one colour, or None when its pixels differ."""
    colours = crop(window, SWATCH).getcolors(maxcolors=4)
    return colours[0][1] if colours and len(colours) == 1 else None


def same(a, b):
    return ImageChops.difference(a, b).getbbox() is None


def wait_for(env, path, test, what):
    """Screenshots until test(window) holds; the program repaints after each event."""
    deadline = time.monotonic() + 5
    while True:
        window = screenshot(env, path)
        if test(window):
            return window
        if time.monotonic() > deadline:
            fail(what + "; see " + path)
        time.sleep(0.05)


def thumb_centre(window):
    """The thumb is the one pure white area within the bar (the window and groove are greyer)."""
    bar = crop(window, TRACKBAR1)
    white = [(x, y) for y in range(bar.height) for x in range(bar.width) if min(bar.getpixel((x, y))) >= 0xFA]
    if len(white) < 20:
        return None
    xs, ys = [p[0] for p in white], [p[1] for p in white]
    return (TRACKBAR1[0] + (min(xs) + max(xs)) // 2, TRACKBAR1[1] + (min(ys) + max(ys)) // 2)


def main():
    global WINDOW
    arguments = sys.argv[1:]
    managed = bool(arguments) and arguments[0] == "--window-manager"
    if managed:
        arguments = arguments[1:]
    if not arguments:
        print(__doc__)
        return 2
    program = arguments[0]
    for tool in ("Xvfb", "xdotool", "xprop", "xwininfo") + (("openbox",) if managed else ()):
        if shutil.which(tool) is None:
            print("SKIP:", tool, "is missing")
            return 77
    if not os.access(IMPORT, os.X_OK):
        print("SKIP: ImageMagick is missing")
        return 77
    shots = os.path.abspath(arguments[1] if len(arguments) > 1 else "huemix_drag_shots")
    os.makedirs(shots, exist_ok=True)
    shot = lambda name: os.path.join(shots, name + ".png")

    display = start_xvfb()
    runtime = tempfile.mkdtemp(prefix="huemix-e2e-")
    env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
    env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime)
    os.chmod(runtime, 0o700)
    if managed:
        start_openbox(env)
    huemix = subprocess.Popen([program], env=env)
    processes.append(huemix)
    print("huemix on", display)

    wid = find_window(env)
    # The window manager frames the window once it is shown; the frame's corner is the place.
    deadline = time.monotonic() + 5
    while True:
        x, y, width, height = geometry(env, wid)
        left, _, top, _ = frame_extents(env, wid)
        if ((x - left, y - top), (width, height)) == (PLACE, CLIENT) and (left or not managed):
            break
        if time.monotonic() > deadline:
            fail("window at %s with frame %s, its corner not at %s" % ((x, y, width, height),
                                                                       frame_extents(env, wid), PLACE))
        time.sleep(0.1)
    WINDOW = (x, y, width, height)
    print("outer corner %d, %d, client area at %d, %d" % (x - left, y - top, x, y))
    check_desktop_window(env, wid, managed)
    start = wait_for(env, shot("0-start"), lambda w: swatch_colour(w) == GREY, "the swatch did not open grey 808080")
    grip = thumb_centre(start)
    if grip is None:
        fail("no thumb found in TrackBar1; see " + shot("0-start"))
    x0, y0 = WINDOW[0] + grip[0], WINDOW[1] + grip[1]

    xdotool(env, "mousemove", str(x0), str(y0))
    xdotool(env, "mousedown", "1")
    previous = start
    for step in range(1, 7):
        xdotool(env, "mousemove", str(x0), str(y0 + 4 * step))
        before = previous
        name = "%d-drag-step" % step
        # Mid-drag, the button still down: the swatch already shows the new red.
        window = wait_for(env, shot(name),
                          lambda w: swatch_colour(w) not in (None, swatch_colour(before)),
                          "the swatch did not change at drag step %d" % step)
        red, green, blue = swatch_colour(window)
        if (green, blue) != (0x80, 0x80) or red <= swatch_colour(before)[0]:
            fail("step %d: swatch %02X%02X%02X, red should grow from %02X"
                 % (step, red, green, blue, swatch_colour(before)[0]))
        for box, place in (("Edit1", EDIT1), ("Edit4", EDIT4)):
            if same(crop(window, place), crop(before, place)):
                fail("%s did not change at drag step %d; see %s" % (box, step, shot(name)))
        print("drag step %d: swatch %02X%02X%02X" % (step, red, green, blue))
        previous = window
    xdotool(env, "mouseup", "1")
    time.sleep(0.3)
    released = screenshot(env, shot("7-released"))
    if swatch_colour(released) != swatch_colour(previous):
        fail("the release moved the thumb: swatch %s, was %s" % (swatch_colour(released), swatch_colour(previous)))
    red = swatch_colour(released)[0]

    # TrackBar1 keeps the focus from the drag: Page Down steps by 2, Up by 1.
    for key, expected in (("Page_Down", red + 2), ("Up", red + 1)):
        xdotool(env, "key", key)
        wait_for(env, shot("8-" + key), lambda w: swatch_colour(w) == (expected, 0x80, 0x80),
                 "%s did not make red %02X" % (key, expected))
        print("%s: swatch %02X8080" % (key, expected))

    if huemix.poll() is not None:
        fail("huemix ended with status %s" % huemix.returncode)
    stop_all()
    shutil.rmtree(runtime, ignore_errors=True)
    print("PASS: screenshots in", shots)
    return 0


if __name__ == "__main__":
    # As a shell's trap: the X server and the program go down however the test ends.
    signal.signal(signal.SIGTERM, lambda *_: (stop_all(), sys.exit(1)))
    signal.signal(signal.SIGINT, lambda *_: (stop_all(), sys.exit(1)))
    try:
        sys.exit(main())
    finally:
        stop_all()
