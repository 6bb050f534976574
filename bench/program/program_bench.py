#!/usr/bin/env python3
"""The program-level benchmark: start-up, warm open and cold open of a
generated folder of 12-MP JPEGs, for Quorvandale and, as the anchor, geeqie
with its icon view (when installed), each under its own fresh HOME and XDG
folders, pinned to the same cores, on a virtual display (Xvfb) with a window
manager (openbox).

A run ends when the screen's picture has not changed for a quiet period
(damage_watch, through the X DAMAGE extension); its time is from the start of
the program to the last change. The program's CPU time (user + system, all
its threads) and peak resident memory are read when the run ends, so the CPU
time holds the quiet period too. Animations that never stop (the logo) are
found first on an empty folder and their rectangles left out.

  start-up:   the program on an empty folder
  cold open:  the photographs with no thumbnail cached (all of them made:
              the status bar's progress changes the picture until the end)
  warm open:  the same again, the thumbnails cached by the cold run

Needs Xvfb, openbox and taskset; build damage_watch and make_photos with the
benchmarks (-DQV_BUILD_BENCH=ON). The photographs are written under --work
and removed at the end unless --keep is given. See README.md beside this file.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# geeqie's own configuration file (geeqierc.xml, as geeqie 2.0 writes it on
# quitting): the main window's layout is "lw1"; file_view_type 1 is the icon
# view, show_thumbnails the toolbar's thumbnail switch, and the thumbnails it
# makes are kept in the standard cache under XDG_CACHE_HOME (the warm run's).
GEEQIE_RC = """<gq>
    <global
        thumbnails.enable_caching = "true"
        thumbnails.spec_standard = "true"
    />
    <layout
        id = "lw1"
        file_view_type = "1"
        show_thumbnails = "true"
    />
</gq>
"""


def log(text):
    print(text, flush=True)


class Display:
    """Xvfb and openbox on display :N for the whole benchmark."""

    def __init__(self, number):
        self.name = f":{number}"
        self.xvfb = subprocess.Popen(["Xvfb", self.name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            if time.monotonic() > deadline or self.xvfb.poll() is not None:
                raise RuntimeError(f"Xvfb did not start on {self.name}")
            time.sleep(0.1)
        self.wm = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=self.name),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)

    def close(self):
        for process in (self.wm, self.xvfb):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()


def fresh_home(parent, program):
    home = tempfile.mkdtemp(prefix=f"{program}-home-", dir=parent)
    for sub in (".config", ".cache", ".local/share"):
        os.makedirs(os.path.join(home, sub))
    if program == "geeqie":
        os.makedirs(os.path.join(home, ".config", "geeqie"))
        with open(os.path.join(home, ".config", "geeqie", "geeqierc.xml"), "w") as rc:
            rc.write(GEEQIE_RC)
    return home


def environment(display, home):
    env = dict(os.environ, DISPLAY=display.name, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local", "share"))
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    return env


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def stop(process):
    process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def start_program(command, env, cores):
    return subprocess.Popen(["taskset", "-c", cores] + command, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)


def learn_animations(args, display, command, env):
    """The rectangles that change at least ten times a second on a settled window."""
    program = start_program(command, env, args.cores)
    time.sleep(args.learn_after)
    out = subprocess.run([args.damage_watch, "--learn", "3000"], env=env, capture_output=True, text=True).stdout
    stop(program)
    rects = []
    for line in out.splitlines():
        if line.startswith("periodic"):
            _, x, y, w, h, _count = line.split()
            rects.append(f"{x},{y},{w},{h}")
    return rects


def timed_run(args, command, env, ignored):
    watch_command = [args.damage_watch, "--quiet", str(args.quiet_ms), "--timeout", str(args.timeout)]
    for rect in ignored:
        watch_command += ["--ignore", rect]
    watch = subprocess.Popen(watch_command, env=env, stdout=subprocess.PIPE, text=True)
    if watch.stdout.readline().strip() != "ready":
        raise RuntimeError("damage_watch did not start")
    start = time.monotonic()
    program = start_program(command, env, args.cores)
    line = watch.stdout.readline().split()
    watch.wait()
    if program.poll() is not None:
        raise RuntimeError(f"{command[0]} ended early with {program.returncode}")
    cpu = cpu_seconds(program.pid)
    rss = peak_rss_mb(program.pid)
    stop(program)
    if not line or line[0] != "first":
        raise RuntimeError(f"{command[0]}: the picture did not settle within {args.timeout} s")
    return {"wall": float(line[3]) - start, "cpu": cpu, "rss": rss, "changes": int(line[5])}


def cached_files(folder):
    return sum(len(files) for _, _, files in os.walk(folder))


def load_average():
    with open("/proc/loadavg") as average:
        return " ".join(average.read().split()[:3])


def measure(args, display, name, make_command, empty, photos):
    results = {}
    home = fresh_home(args.work, name)
    env = environment(display, home)
    ignored = learn_animations(args, display, make_command(empty), env)
    log(f"{name}: animations left out: {ignored or 'none'}")
    for scenario, folder, reuse in (("start-up", empty, False), ("cold open", photos, False),
                                    ("warm open", photos, True)):
        if not reuse:
            shutil.rmtree(home)
            home = fresh_home(args.work, name)
            env = environment(display, home)
        loads = load_average()
        result = timed_run(args, make_command(folder), env, ignored)
        result["load"] = loads
        results[scenario] = result
        log(f"{name:12} {scenario:10} {result['wall']:8.2f} s wall {result['cpu']:8.2f} s CPU "
            f"{result['rss']:8.1f} MB peak RSS  ({result['changes']} changes; load average {loads})")
        if name == "geeqie" and scenario == "cold open":
            made = cached_files(os.path.join(home, ".cache"))
            log(f"geeqie: {made} files in its caches after the cold open"
                + ("" if made > 0 else ": it made no thumbnails, the cold ratio is not valid"))
    shutil.rmtree(home)
    return results


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    parser.add_argument("--count", type=int, default=2000, help="photographs (default 2000)")
    parser.add_argument("--cores", default="0,1", help="the two cores every program is pinned to")
    parser.add_argument("--display", type=int, default=64)
    parser.add_argument("--work", default=tempfile.gettempdir(), help="where the photographs and homes go")
    parser.add_argument("--quiet-ms", type=int, default=3000, help="no change this long ends a run")
    parser.add_argument("--timeout", type=float, default=1200)
    parser.add_argument("--learn-after", type=float, default=8, help="seconds before the animations are looked for")
    parser.add_argument("--keep", action="store_true", help="keep the photographs")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    args.damage_watch = os.path.join(build, "bench", "damage_watch")
    make_photos = os.path.join(build, "bench", "make_photos")
    program = os.path.join(build, "quorvandale")
    for needed in (args.damage_watch, make_photos, program):
        if not os.access(needed, os.X_OK):
            sys.exit(f"missing {needed}: build with -DQV_BUILD_BENCH=ON")
    args.work = tempfile.mkdtemp(prefix="qv-program-bench-", dir=args.work)
    empty = os.path.join(args.work, "empty")
    photos = os.path.join(args.work, "photos")
    os.makedirs(empty)
    display = None
    try:
        log(f"writing {args.count} photographs of 4000 x 3000 into {photos}")
        subprocess.run([make_photos, photos, str(args.count), "4000", "3000", "75", "4"], check=True)
        size = sum(os.path.getsize(os.path.join(photos, f)) for f in os.listdir(photos)) / 2**20
        log(f"{size:.0f} MB; cores {args.cores}; {os.cpu_count()} cores in the machine, load average {load_average()}")
        display = Display(args.display)
        ours = measure(args, display, "quorvandale", lambda folder: [program, folder], empty, photos)
        geeqie = shutil.which("geeqie")
        if geeqie is None:
            log("geeqie is not installed: no anchor")
            return
        theirs = measure(args, display, "geeqie", lambda folder: [geeqie, folder], empty, photos)
        log("\nours / geeqie (icon view), same cores, same run:")
        for scenario in ours:
            a, b = ours[scenario], theirs[scenario]
            log(f"  {scenario:10} wall {a['wall'] / b['wall']:.2f}x  CPU {a['cpu'] / b['cpu']:.2f}x  "
                f"peak RSS {a['rss'] / b['rss']:.2f}x")
    finally:
        if display is not None:
            display.close()
        if args.keep:
            log(f"kept {args.work}")
        else:
            shutil.rmtree(args.work, ignore_errors=True)


if __name__ == "__main__":
    main()
