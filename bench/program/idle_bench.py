#!/usr/bin/env python3
"""The program's cost at rest: the share of one core that the program uses
while it shows a small folder whose thumbnails are all made and nothing else
happens (the logo keeps animating, the main window's timer keeps ticking).

Each program runs under its own fresh HOME and XDG folders, pinned to the same
cores, on a virtual display (Xvfb) with a window manager (openbox). After the
folder has settled (at least --settle seconds, then until two seconds pass
with under a tenth of a core used), the CPU time of all its threads (user +
system, from /proc/<pid>/stat) is taken over --seconds and printed as a
percentage of one core. Several programs (--program NAME=PATH, for instance
an earlier build copied aside) are measured in turns in the same run, each
--rounds times, and compared with the first as ratios; the machine's load
average is printed with every measurement, since on a shared machine the
figures hold only beside it.

  python3 bench/program/idle_bench.py
  python3 bench/program/idle_bench.py --program before=/tmp/old/quorvandale \\
      --program after=build/quorvandale --rounds 2 --cores 6,7

Needs Xvfb, openbox, taskset and ImageMagick's convert (the folder's
pictures). See README.md beside this file.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

# The display, the fresh homes and the CPU time are the program benchmark's.
from program_bench import Display, cpu_seconds, environment, fresh_home, load_average, log


def make_folder(folder, count):
    os.makedirs(folder)
    for n in range(count):
        subprocess.run(["convert", "-size", "640x480", f"gradient:hsb({n * 360 // count},80%,90%)-black",
                        "-quality", "85", os.path.join(folder, f"picture{n:03}.jpg")], check=True)


def settle(pid, at_least, limit):
    """Waits until the program has done its start-up work: at least `at_least`
    seconds, then until two seconds pass with under a tenth of a core used."""
    time.sleep(at_least)
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        before = cpu_seconds(pid)
        time.sleep(2)
        if cpu_seconds(pid) - before < 0.2:
            return True
    return False


def measure_idle(args, display, command, folder):
    home = fresh_home(args.work, os.path.basename(command[0]))
    env = environment(display, home)
    program = subprocess.Popen(["taskset", "-c", args.cores] + command + [folder], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        settled = settle(program.pid, args.settle, 60)
        if program.poll() is not None:
            raise RuntimeError(f"{command[0]} ended early with {program.returncode}")
        loads = load_average()
        start_cpu = cpu_seconds(program.pid)
        start = time.monotonic()
        time.sleep(args.seconds)
        used = cpu_seconds(program.pid) - start_cpu
        elapsed = time.monotonic() - start
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
        shutil.rmtree(home, ignore_errors=True)
    return {"percent": 100.0 * used / elapsed, "load": loads, "settled": settled}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", action="append", default=[],
                        help="NAME=PATH of a program to measure (default: quorvandale of --build)")
    parser.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    parser.add_argument("--cores", default="0,1", help="the two cores every program is pinned to")
    parser.add_argument("--display", type=int, default=63)
    parser.add_argument("--work", default=tempfile.gettempdir(), help="where the folder and homes go")
    parser.add_argument("--pictures", type=int, default=20, help="pictures in the settled folder (default 20)")
    parser.add_argument("--seconds", type=float, default=60, help="measured time at rest (default 60)")
    parser.add_argument("--settle", type=float, default=10, help="seconds before the rest is looked for")
    parser.add_argument("--rounds", type=int, default=1, help="measurements of each program, taken in turns")
    args = parser.parse_args()
    programs = []
    for entry in args.program or [f"quorvandale={os.path.join(os.path.abspath(args.build), 'quorvandale')}"]:
        name, _, path = entry.partition("=")
        if not path or not os.access(path, os.X_OK):
            sys.exit(f"not a program: {entry} (NAME=PATH)")
        programs.append((name, os.path.abspath(path)))
    args.work = tempfile.mkdtemp(prefix="qv-idle-bench-", dir=args.work)
    display = None
    try:
        folder = os.path.join(args.work, "pictures")
        make_folder(folder, args.pictures)
        log(f"{args.pictures} pictures; cores {args.cores}; {os.cpu_count()} cores in the machine; "
            f"{args.seconds:.0f} s at rest each")
        display = Display(args.display)
        results = {name: [] for name, _ in programs}
        for round_number in range(args.rounds):
            for name, path in programs:
                result = measure_idle(args, display, [path], folder)
                results[name].append(result["percent"])
                log(f"{name:16} round {round_number + 1}: {result['percent']:6.2f} % of a core"
                    f"{'' if result['settled'] else ' (never settled)'}  (load average {result['load']})")
        log("\nmean % of a core at rest, same cores, same run:")
        first = sum(results[programs[0][0]]) / args.rounds
        for name, _ in programs:
            mean = sum(results[name]) / args.rounds
            ratio = f"  {mean / first:.2f}x {programs[0][0]}" if first > 0 and name != programs[0][0] else ""
            log(f"  {name:16} {mean:6.2f} %{ratio}")
    finally:
        if display is not None:
            display.close()
        shutil.rmtree(args.work, ignore_errors=True)


if __name__ == "__main__":
    main()
