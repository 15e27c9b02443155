#!/usr/bin/python3
"""End to end: huemix in a real X server, its red thumb dragged with xdotool.

Starts its own Xvfb on a free display, starts huemix, and checks from screenshots that the
swatch and the red boxes change at every step of a drag (before the button is released), that
the release keeps the position, and that Page Down and Up move the focused bar by 2 and 1.
Usage: drag_test.py HUEMIX [SHOT_DIR]. Exits 0 on success, 1 on failure, 77 when a tool is missing.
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
WINDOW = (192, 133, 289, 186)  # where Form1's client area lies on a screen without a window manager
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
    values = dict(line.split("=", 1) for line in xdotool(env, "getwindowgeometry", "--shell", wid).split())
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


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
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = sys.argv[1]
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            print("SKIP:", tool, "is missing")
            return 77
    if not os.access(IMPORT, os.X_OK):
        print("SKIP: ImageMagick is missing")
        return 77
    shots = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "huemix_drag_shots")
    os.makedirs(shots, exist_ok=True)
    shot = lambda name: os.path.join(shots, name + ".png")

    display = start_xvfb()
    runtime = tempfile.mkdtemp(prefix="huemix-e2e-")
    env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
    env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime)
    os.chmod(runtime, 0o700)
    huemix = subprocess.Popen([program], env=env)
    processes.append(huemix)
    print("huemix on", display)

    wid = find_window(env)
    if geometry(env, wid) != WINDOW:
        fail("window at %s, not %s" % (geometry(env, wid), WINDOW))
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
