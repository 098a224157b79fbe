#!/usr/bin/env python3
"""Times one look at whether a process is stopped (the look the freeze service takes at each
record on every query, under the frozen-process file's lock and from the application's sampling
tick) while the process's threads leave, against the same look at a process whose threads stay.

Each round starts two children of THREADS threads each (the tests' helper
freeze_leaving_threads): in one the threads leave one every INTERVAL ms, the newest first, from a
moment before the look on; in the other they stay. One run of stop_look_bench looks at each, as
a whole process, the two in turn (A B A B ...). Prints for each side the minimum, median and
maximum of the look as the program timed it and of the whole run (wall time, and CPU time from
the kernel's accounting of the finished run), the ratio leaving/staying taken round by round,
and what the looks answered. A look that goes on while the thread count keeps falling shows as
a ratio far above 1.

    bench/stop-look.py [--rounds N] [--threads N] [--interval-ms N] [--bench PATH] [--helpers DIR]

Without paths it takes the newest stop_look_bench and test helpers under build/
(`cmake --build build/release --target stop_look_bench freeze_leaving_threads`).
"""

import argparse
import collections
import ctypes
import glob
import os
import signal
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def newest(pattern):
    found = sorted(glob.glob(os.path.join(ROOT, pattern)), key=os.path.getmtime, reverse=True)
    return found[0] if found else None


def child(helper, threads, interval_ms):
    """A child with its threads running; with an interval, they have begun to leave."""
    process = subprocess.Popen([helper, str(os.getpid()), str(threads), str(interval_ms)], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, preexec_fn=lambda: libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL))
    if process.stdout.readline().strip() != b"ready":
        sys.exit(f"{helper} did not start its threads")
    process.stdin.write(b"g")
    process.stdin.flush()
    return process


def end(process):
    process.kill()
    process.wait()


def run_once(argv):
    read_end, write_end = os.pipe()
    try:
        started = time.perf_counter_ns()
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, write_end, 1)])
        os.close(write_end)
        write_end = -1
        output = b""
        while chunk := os.read(read_end, 4096):
            output += chunk
        _, status, usage = os.wait4(pid, 0)
        wall = (time.perf_counter_ns() - started) / 1e9
    finally:
        os.close(read_end)
        if write_end >= 0:
            os.close(write_end)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} failed: {output.decode(errors='replace')}")
    words = output.decode().split()
    if len(words) < 4 or words[0] != "look":
        sys.exit(f"unexpected output of {argv[0]}: {output!r}")
    return {"look": int(words[1]) / 1e6, "wall": wall, "cpu": usage.ru_utime + usage.ru_stime,
            "answer": " ".join(words[3:])}


def spread(values):
    return "  ".join(f"{v:.6f}" for v in (min(values), statistics.median(values), max(values)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--threads", type=int, default=2000)
    parser.add_argument("--interval-ms", type=int, default=2)
    parser.add_argument("--bench")
    parser.add_argument("--helpers")
    args = parser.parse_args()
    bench = args.bench or newest("build/*/bench/stop_look_bench")
    helpers = args.helpers or (os.path.dirname(newest("build/*/test-helpers/freeze_leaving_threads") or ""))
    helper = os.path.join(helpers or "", "freeze_leaving_threads")
    for path, target in ((bench, "stop_look_bench"), (helper, "freeze_leaving_threads")):
        if not path or not os.access(path, os.X_OK):
            sys.exit(f"no {target} found; build it (cmake --build build/release --target {target}) or name it")
    print(f"bench:    {bench}\nhelper:   {helper}\nthreads:  {args.threads}, leaving one every {args.interval_ms} ms"
          f"\nrounds:   {args.rounds}, after one warm-up round")

    sides = {"leaving": args.interval_ms, "staying": 0}
    runs = {side: [] for side in sides}
    for round_number in range(args.rounds + 1):
        for side, interval in sides.items():
            process = child(helper, args.threads, interval)
            try:
                # A few threads gone already: the look begins while they leave.
                time.sleep(5 * args.interval_ms / 1000)
                result = run_once([bench, str(process.pid)])
            finally:
                end(process)
            if round_number > 0:
                runs[side].append(result)

    print(f"\n{'':22}{'min':>10}  {'median':>8}  {'max':>8}")
    for figure in ("look", "wall", "cpu"):
        for side in sides:
            print(f"{side + ' ' + figure + ' (s)':22}{spread([r[figure] for r in runs[side]])}")
        ratios = [a[figure] / b[figure] for a, b in zip(runs["leaving"], runs["staying"]) if b[figure] > 0]
        if ratios:
            print(f"{'ratio ' + figure:22}{spread(ratios)}")
    for side in sides:
        answers = collections.Counter(r["answer"] for r in runs[side])
        print(f"{side} answers: " + ", ".join(f"{answer} {count}" for answer, count in sorted(answers.items())))


if __name__ == "__main__":
    main()
