#!/usr/bin/python3
"""The grade program's resident memory with a drawing backdrop of 1,000,000 3D faces, beside the
same program without it.

The drawing is the one bench/dxffaces_bench.cpp reads: the triangles of a 1 km x 0.5 km grid of
1 m squares (two triangles a square, rows in file order, every fifth row on a layer of its own
colour), here laid over the training sample site (its south-west corner 500 m west and 250 m
south of the site's origin, so that the plan view takes it into its integer space and draws it),
written once as ASCII DXF into FOLDER (about 160 MB, kept for the next run). Each run
starts the program in training mode on a simulated dozer (-simdozer) on a fresh data root below
FOLDER, which gets the sample site and starts on its plane; with the backdrop the drawing is the
data folder's "site.dxf", the global backdrop. The run waits for the log lines of the loaded
design and, with the backdrop, of the loaded drawing, lets guidance run on for a few seconds and
reads the program's VmRSS (the largest sample) and VmHWM from /proc.

  bench/backdrop-rss.py [--build BUILD] [--folder FOLDER] [--presenter sdl|headless]

With the SDL presenter (the default) the program runs under xvfb-run, as on a display.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

COLUMNS, ROWS = 1000, 500
# The sample site's origin (Kelvor/resources/sample-site/make_sample_site.py), easting and northing.
SITE_E, SITE_N = 480000.0, 6100000.0
SETTLE_SECONDS = 5.0
TIME_LIMIT_SECONDS = 600.0

FACE = ("0\n3DFACE\n8\nL%d\n62\n%d\n10\n%.3f\n20\n%.3f\n30\n%.3f\n11\n%.3f\n21\n%.3f\n31\n%.3f\n"
        "12\n%.3f\n22\n%.3f\n32\n%.3f\n13\n%.3f\n23\n%.3f\n33\n%.3f\n")


def write_drawing(path):
    """The faces, as dxffaces_bench.cpp writes them."""
    partial = path + ".partial"
    with open(partial, "w") as out:
        out.write("0\nSECTION\n2\nENTITIES\n")
        for row in range(ROWS):
            layer = row // 5
            colour = 1 + layer % 7
            lines = []
            for column in range(COLUMNS):
                x, y = SITE_E - COLUMNS / 2 + column, SITE_N - ROWS / 2 + row
                z = (100 + 0.01 * column, 100 + 0.01 * (column + 1), 100.5 + 0.01 * (column + 1),
                     100.5 + 0.01 * column)
                # Two triangles; the fourth corner repeats the third, as DXF writes a triangle.
                lines.append(FACE % (layer, colour, x, y, z[0], x + 1, y, z[1], x + 1, y + 1, z[2],
                                     x + 1, y + 1, z[2]))
                lines.append(FACE % (layer, colour, x, y, z[0], x + 1, y + 1, z[2], x, y + 1, z[3],
                                     x, y + 1, z[3]))
            out.write("".join(lines))
        out.write("0\nENDSEC\n0\nEOF\n")
    os.replace(partial, path)


def status_kb(pid, key):
    """A /proc/PID/status value in kB; -1 when the process is gone."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


def program_pid(launcher_pid, program):
    """The program's own process: the launcher itself, or its descendant under xvfb-run."""
    pending = [launcher_pid]
    while pending:
        pid = pending.pop()
        try:
            if os.path.basename(os.readlink("/proc/%d/exe" % pid)) == program:
                return pid
            with open("/proc/%d/task/%d/children" % (pid, pid)) as children:
                pending.extend(int(child) for child in children.read().split())
        except OSError:
            pass
    return None


def run(build, folder, drawing, presenter):
    root = os.path.join(folder, "root-with" if drawing else "root-without")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(os.path.join(root, "Kelvor"))
    if drawing:
        # A link, not a copy, where the file system allows.
        target = os.path.join(root, "Kelvor", "site.dxf")
        try:
            os.link(drawing, target)
        except OSError:
            shutil.copyfile(drawing, target)
    environment = dict(os.environ, QUENRIX_ROOT=root, QUENRIX_PRESENTER=presenter,
                       QUENRIX_LIBDIR=os.path.join(build, "lib"))
    command = [os.path.join(build, "bin", "Kelvor"), "-simdozer"]
    if presenter == "sdl":
        command = ["xvfb-run", "-a", "-s", "-screen 0 1024x768x24"] + command
    log_path = os.path.join(root, "program.log")
    started = time.monotonic()
    with open(log_path, "w") as log:
        launcher = subprocess.Popen(command, env=environment, stdout=log, stderr=subprocess.STDOUT,
                                    start_new_session=True)
    pid, loaded_at, failure = None, None, None
    wanted = ["Design file loaded: "] + (["Global DXF backdrop: load complete"] if drawing else [])
    while loaded_at is None and failure is None:
        time.sleep(0.2)
        if pid is None:
            pid = program_pid(launcher.pid, "Kelvor")
        with open(log_path, errors="replace") as log:
            text = log.read()
        if all(line in text for line in wanted):
            loaded_at = time.monotonic()
        elif "FAILED to load" in text or "Global DXF backdrop: load failed" in text:
            failure = "the program failed to load (its log: %s)" % log_path
        elif launcher.poll() is not None:
            failure = "the program ended (its log: %s)" % log_path
        elif time.monotonic() - started > TIME_LIMIT_SECONDS:
            failure = "nothing loaded in %d s (its log: %s)" % (TIME_LIMIT_SECONDS, log_path)
    rss = 0
    while failure is None and time.monotonic() - loaded_at < SETTLE_SECONDS:
        rss = max(rss, status_kb(pid, "VmRSS"))
        time.sleep(0.2)
    peak = status_kb(pid, "VmHWM") if pid else -1
    # The program first, so that it shuts down in order while its display is still there; then
    # whatever of its launcher is left.
    if pid:
        os.kill(pid, signal.SIGTERM)
    try:
        launcher.wait(timeout=30)
    except subprocess.TimeoutExpired:
        os.killpg(launcher.pid, signal.SIGKILL)
        launcher.wait()
    if failure:
        sys.exit(failure)
    return loaded_at - started, rss / 1024.0, peak / 1024.0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--folder", default="/tmp/quenrix-backdrop-rss")
    parser.add_argument("--presenter", choices=["sdl", "headless"], default="sdl")
    arguments = parser.parse_args()
    build = os.path.abspath(arguments.build)
    os.makedirs(arguments.folder, exist_ok=True)
    drawing = os.path.join(arguments.folder, "faces.dxf")
    if not os.path.exists(drawing):
        print("writing %s" % drawing, flush=True)
        write_drawing(drawing)
    for name, backdrop in (("without a backdrop", None), ("with 1,000,000 faces", drawing)):
        load, rss, peak = run(build, arguments.folder, backdrop, arguments.presenter)
        print("%-22s load %6.1f s  VmRSS %6.1f MB  VmHWM %6.1f MB" % (name, load, rss, peak), flush=True)


if __name__ == "__main__":
    main()
