#!/usr/bin/env python3
"""The program-level benchmark: start-up, warm open and cold open of a
generated folder of 12-MP JPEGs, for Quorvandale and, as the anchor, geeqie
with its icon view (when installed), each under its own fresh HOME and XDG
folders, pinned to the same cores, on a virtual display (Xvfb) with a window
manager (openbox).

A run ends when the screen's picture has not changed for a quiet period
since the program's window was mapped (damage_watch, through the X DAMAGE
extension); its time is from the start of
the program to the last change. The program's CPU time (user + system, all
its threads) and peak resident memory are read when the run ends, so the CPU
time holds the quiet period too. Animations that never stop (the logo) are
found first on an empty folder and their rectangles left out.

  start-up:   the program on an empty folder
  cold open:  the photographs with no thumbnail cached (all of them made:
              the status bar's progress changes the picture until the end)
  warm open:  the same again, the thumbnails cached by the cold run; once
              settled, watched --idle seconds more for the idle cost

--startup-rounds N measures only the start-up, N times, the programs taking
turns in each round, and writes no photographs; --also NAME=PROGRAM adds
another build of ours to the turns (a change beside its base, in the same run).

Needs Xvfb, openbox, xdotool and taskset; build damage_watch and make_photos
with the benchmarks (-DQV_BUILD_BENCH=ON). The photographs are written under
--work and removed at the end unless --keep is given. See README.md beside
this file.
"""
import argparse
import contextlib
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

# geeqie's configuration is the one geeqie writes itself on quitting, from a
# first run with no configuration (its defaults), with only the main window's
# layout changed: the icon view, the thumbnails switched on, and the window the
# size of ours. A hand-written file is not enough: without its <filter> list
# geeqie classes no file as an image, and its icon view then shows "???" for
# every JPEG and makes no thumbnail.
GEEQIE_LAYOUT = {"file_view_type": "1", "show_thumbnails": "true", "main_window.maximized": "false"}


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


def fresh_home(parent, program, geeqie_rc=None):
    home = tempfile.mkdtemp(prefix=f"{program}-home-", dir=parent)
    for sub in (".config", ".cache", ".local/share"):
        os.makedirs(os.path.join(home, sub))
    if geeqie_rc is not None:
        os.makedirs(os.path.join(home, ".config", "geeqie"))
        with open(os.path.join(home, ".config", "geeqie", "geeqierc.xml"), "w") as rc:
            rc.write(geeqie_rc)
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


def window_size(pid, env):
    """The width and height of the program's mapped top-level window."""
    found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)], env=env,
                           capture_output=True, text=True, timeout=60).stdout.split()
    sizes = []
    for window in found:
        shape = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env,
                               capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in shape.split())
        sizes.append((int(values["WIDTH"]), int(values["HEIGHT"])))
    if not sizes:
        raise RuntimeError("no mapped window found")
    return max(sizes, key=lambda size: size[0] * size[1])


def learn_animations(args, command, env):
    """The rectangles that change at least ten times a second on a settled
    window, and the size of that window."""
    program = start_program(command, env, args.cores)
    size = window_size(program.pid, env)
    time.sleep(args.learn_after)
    out = subprocess.run([args.damage_watch, "--learn", "3000"], env=env, capture_output=True, text=True).stdout
    stop(program)
    rects = []
    for line in out.splitlines():
        if line.startswith("periodic"):
            _, x, y, w, h, _count = line.split()
            rects.append(f"{x},{y},{w},{h}")
    return rects, size


def seed_geeqie_rc(args, geeqie, display, empty, size):
    """geeqie's own configuration, as it writes it on quitting after a first
    run with none, with GEEQIE_LAYOUT and the window size set in its main
    window's layout."""
    home = fresh_home(args.work, "geeqie-seed")
    env = environment(display, home)
    program = start_program([geeqie, empty], env, args.cores)
    window_size(program.pid, env)
    subprocess.run([geeqie, "--remote", "--quit"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=60)
    program.wait(60)
    with open(os.path.join(home, ".config", "geeqie", "geeqierc.xml")) as rc:
        text = rc.read()
    shutil.rmtree(home)
    begin = text.find('<layout\n        id = "lw1"')
    end = text.find("</layout>", begin)
    if begin < 0 or end < 0:
        raise RuntimeError("geeqie wrote no main window layout (lw1)")
    layout = text[begin:end]
    keys = dict(GEEQIE_LAYOUT, **{"main_window.x": "0", "main_window.y": "0", "main_window.w": str(size[0]),
                                  "main_window.h": str(size[1])})
    for key, value in keys.items():
        layout, found = re.subn(rf'(\n\s*{re.escape(key)} = )"[^"]*"', rf'\1"{value}"', layout)
        if found != 1:
            raise RuntimeError(f"geeqie's layout lw1 has no {key}")
    return text[:begin] + layout + text[end:]


def timed_run(args, command, env, ignored, idle_seconds=0):
    watch_command = [args.damage_watch, "--quiet", str(args.quiet_ms), "--timeout", str(args.timeout),
                     "--armed-by-input"]
    for rect in ignored:
        watch_command += ["--ignore", rect]
    watch = subprocess.Popen(watch_command, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    if watch.stdout.readline().strip() != "ready":
        raise RuntimeError("damage_watch did not start")
    start = time.monotonic()
    program = start_program(command, env, args.cores)
    # The picture may settle only once the program's window is there: a stray
    # change just before it drew would otherwise end the run at its start.
    window_size(program.pid, env)
    watch.stdin.write("mapped\n")
    watch.stdin.close()
    line = watch.stdout.readline().split()
    watch.wait()
    if program.poll() is not None:
        raise RuntimeError(f"{command[0]} ended early with {program.returncode}")
    cpu = cpu_seconds(program.pid)
    rss = peak_rss_mb(program.pid)
    idle = None
    if idle_seconds > 0 and line and line[0] == "first":
        time.sleep(idle_seconds)
        idle = (cpu_seconds(program.pid) - cpu) / idle_seconds * 100
    stop(program)
    if not line or line[0] != "first":
        raise RuntimeError(f"{command[0]}: the picture did not settle within {args.timeout} s")
    return {"wall": float(line[3]) - start, "cpu": cpu, "rss": rss, "changes": int(line[5]), "idle": idle}


def cached_thumbnails(home):
    """The thumbnails a program left in its home: geeqie's files in the
    standard cache, the rows of our cache's database."""
    count = 0
    for folder, _, files in os.walk(home):
        for name in files:
            path = os.path.join(folder, name)
            # geeqie keeps its remote command's pipe in its home, too.
            if not os.path.isfile(path) or os.path.islink(path):
                continue
            if os.path.relpath(path, home).startswith(os.path.join(".cache", "thumbnails") + os.sep):
                count += 1
                continue
            with open(path, "rb") as file:
                if file.read(16) != b"SQLite format 3\0":
                    continue
            try:
                with contextlib.closing(sqlite3.connect(f"file:{path}?mode=ro", uri=True)) as database:
                    count += database.execute("SELECT count(*) FROM thumbnail").fetchone()[0]
            except sqlite3.Error:
                pass
    return count


def load_average():
    with open("/proc/loadavg") as average:
        return " ".join(average.read().split()[:3])


class Subject:
    """A program under measurement: its command, the animations left out of
    its damage, its configuration, its home (kept from the cold open to the
    warm open) and its results."""

    def __init__(self, name, command, ignored, geeqie_rc=None):
        self.name, self.command, self.ignored, self.geeqie_rc = name, command, ignored, geeqie_rc
        self.home = None
        self.results = {}

    def fresh_home(self, args):
        self.drop_home()
        self.home = fresh_home(args.work, self.name, self.geeqie_rc)

    def drop_home(self):
        if self.home is not None:
            shutil.rmtree(self.home)
            self.home = None


SCENARIOS = (("start-up", "empty", False), ("cold open", "photos", False), ("warm open", "photos", True))


def measure(args, display, subjects, folders):
    """Start-up, cold and warm open, each timed until the picture settles, the
    programs taking turns in each so that both meet the same load; the warm
    open then stays idle --idle seconds for the idle cost."""
    for scenario, folder, reuse in SCENARIOS:
        for subject in subjects:
            if not reuse:
                subject.fresh_home(args)
            env = environment(display, subject.home)
            loads = load_average()
            idle_seconds = args.idle if scenario == "warm open" else 0
            result = timed_run(args, subject.command(folders[folder]), env, subject.ignored, idle_seconds)
            result["load"] = loads
            subject.results[scenario] = result
            log(f"{subject.name:12} {scenario:10} {result['wall']:8.2f} s wall {result['cpu']:8.2f} s CPU "
                f"{result['rss']:8.1f} MB peak RSS  ({result['changes']} changes; load average {loads})")
            if result["idle"] is not None:
                log(f"{subject.name:12} idle with the settled folder: {result['idle']:.2f} % of a core "
                    f"over {idle_seconds:.0f} s")
            if scenario == "cold open":
                made = cached_thumbnails(subject.home)
                result["valid"] = made >= args.count
                log(f"{subject.name}: {made} thumbnails in its cache after the cold open"
                    + ("" if result["valid"] else f" (not all {args.count}): the cold figures are not valid"))
    for subject in subjects:
        subject.drop_home()


def measure_startup(args, display, subjects, empty):
    """The start-up alone, --startup-rounds times, the programs taking turns
    in each round; each round's ratios to the last subject (the anchor), and
    the medians."""
    walls = {subject.name: [] for subject in subjects}
    cpus = {subject.name: [] for subject in subjects}
    for round_number in range(1, args.startup_rounds + 1):
        for subject in subjects:
            subject.fresh_home(args)
            loads = load_average()
            result = timed_run(args, subject.command(empty), environment(display, subject.home), subject.ignored)
            subject.drop_home()
            walls[subject.name].append(result["wall"])
            cpus[subject.name].append(result["cpu"])
            log(f"round {round_number} {subject.name:12} start-up {result['wall']:6.2f} s wall {result['cpu']:6.2f} s "
                f"CPU {result['rss']:7.1f} MB peak RSS  (load average {loads})")
    median = lambda values: sorted(values)[len(values) // 2]
    anchor = subjects[-1].name
    log(f"\nstart-up, median of {args.startup_rounds} rounds (load average now {load_average()}):")
    for subject in subjects:
        name = subject.name
        line = f"  {name:12} {median(walls[name]):6.2f} s wall {median(cpus[name]):6.2f} s CPU"
        if len(subjects) > 1 and name != anchor:
            line += (f"   / {anchor}: wall {median(walls[name]) / median(walls[anchor]):.2f}x"
                     f" CPU {median(cpus[name]) / median(cpus[anchor]):.2f}x")
        log(line)


def learn(args, display, name, command, geeqie_rc=None):
    home = fresh_home(args.work, name, geeqie_rc)
    ignored, size = learn_animations(args, command, environment(display, home))
    shutil.rmtree(home)
    log(f"{name}: window {size[0]} x {size[1]}; animations left out: {ignored or 'none'}")
    return ignored, size


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    parser.add_argument("--count", type=int, default=2000, help="photographs (default 2000)")
    parser.add_argument("--photos", help="a folder of photographs written by an earlier run (--keep), used as it is")
    parser.add_argument("--cores", default="0,1", help="the two cores every program is pinned to")
    parser.add_argument("--display", type=int, default=64)
    parser.add_argument("--work", default=tempfile.gettempdir(), help="where the photographs and homes go")
    parser.add_argument("--quiet-ms", type=int, default=3000, help="no change this long ends a run")
    parser.add_argument("--timeout", type=float, default=1200)
    parser.add_argument("--learn-after", type=float, default=8, help="seconds before the animations are looked for")
    parser.add_argument("--idle", type=float, default=60, help="seconds the settled warm open is watched for its "
                        "idle cost (0: not watched)")
    parser.add_argument("--keep", action="store_true", help="keep the photographs")
    parser.add_argument("--startup-rounds", type=int, default=0,
                        help="measure only the start-up, this many rounds (no photographs)")
    parser.add_argument("--also", action="append", default=[], metavar="NAME=PROGRAM",
                        help="another build of ours, measured in turns with the others (again for more)")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    args.damage_watch = os.path.join(build, "bench", "damage_watch")
    make_photos = os.path.join(build, "bench", "make_photos")
    program = os.path.join(build, "quorvandale")
    also = [entry.split("=", 1) for entry in args.also]
    if any(len(entry) != 2 for entry in also):
        sys.exit("--also takes NAME=PROGRAM")
    for needed in [args.damage_watch, make_photos, program] + [path for _, path in also]:
        if not os.access(needed, os.X_OK):
            sys.exit(f"missing {needed}: build with -DQV_BUILD_BENCH=ON")
    for tool in ("Xvfb", "openbox", "taskset", "xdotool"):
        if shutil.which(tool) is None:
            sys.exit(f"missing {tool}")
    args.work = tempfile.mkdtemp(prefix="qv-program-bench-", dir=args.work)
    empty = os.path.join(args.work, "empty")
    os.makedirs(empty)
    display = None
    try:
        if args.startup_rounds > 0:
            photos = None
        elif args.photos:
            photos = os.path.abspath(args.photos)
            args.count = len(os.listdir(photos))
        else:
            photos = os.path.join(args.work, "photos")
            log(f"writing {args.count} photographs of 4000 x 3000 into {photos}")
            subprocess.run([make_photos, photos, str(args.count), "4000", "3000", "75", "4"], check=True)
        if photos is None:
            log(f"start-up only; cores {args.cores}; {os.cpu_count()} cores in the machine, "
                f"load average {load_average()}")
        else:
            size = sum(os.path.getsize(os.path.join(photos, f)) for f in os.listdir(photos)) / 2**20
            log(f"{args.count} photographs, {size:.0f} MB; cores {args.cores}; {os.cpu_count()} cores in the machine, "
                f"load average {load_average()}")
        display = Display(args.display)
        ours_command = lambda folder: [program, folder]
        ignored, window = learn(args, display, "quorvandale", ours_command(empty))
        ours = Subject("quorvandale", ours_command, ignored)
        subjects = [ours]
        for name, path in also:
            also_command = lambda folder, path=os.path.abspath(path): [path, folder]
            also_ignored, _ = learn(args, display, name, also_command(empty))
            subjects.append(Subject(name, also_command, also_ignored))
        geeqie = shutil.which("geeqie")
        if geeqie is None:
            log("geeqie is not installed: no anchor")
        else:
            geeqie_rc = seed_geeqie_rc(args, geeqie, display, empty, window)
            geeqie_command = lambda folder: [geeqie, folder]
            ignored, _ = learn(args, display, "geeqie", geeqie_command(empty), geeqie_rc)
            subjects.append(Subject("geeqie", geeqie_command, ignored, geeqie_rc))
        if args.startup_rounds > 0:
            measure_startup(args, display, subjects, empty)
            return
        measure(args, display, subjects, {"empty": empty, "photos": photos})
        if geeqie is not None:
            theirs = subjects[-1]
            log("\nours / geeqie (icon view), same cores, same run:")
            for scenario, _, _ in SCENARIOS:
                a, b = ours.results[scenario], theirs.results[scenario]
                note = "" if a.get("valid", True) and b.get("valid", True) else "  (not every thumbnail made: not valid)"
                log(f"  {scenario:10} wall {a['wall'] / b['wall']:.2f}x  CPU {a['cpu'] / b['cpu']:.2f}x  "
                    f"peak RSS {a['rss'] / b['rss']:.2f}x{note}")
    finally:
        if display is not None:
            display.close()
        if args.keep:
            log(f"kept {args.work}")
        else:
            shutil.rmtree(args.work, ignore_errors=True)


if __name__ == "__main__":
    main()
