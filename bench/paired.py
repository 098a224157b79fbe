#!/usr/bin/env python3
"""Times two commands as whole processes in paired runs: A B A B ..., after warm-up runs.

Each run's user and system time come from the kernel's accounting of the finished child
(wait4), its wall time from a monotonic clock around start and reaping. Prints each side's
minimum, median and maximum and the ratio A/B taken pair by pair, so a comparison holds
when the machine's speed drifts during the run. Output of the commands is discarded. No peak
memory is shown: a child started this way inherits this interpreter's peak until it execs.

    bench/paired.py [-n RUNS] [--warmup N] [--label-a NAME] [--label-b NAME] 'COMMAND A' 'COMMAND B'

Neither command is given a shell; each string is split as a shell splits words.
"""
import argparse
import os
import shlex
import statistics
import sys
import time


def run_once(argv):
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        started = time.perf_counter_ns()
        pid = os.posix_spawnp(argv[0], argv, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
        _, status, usage = os.wait4(pid, 0)
        wall = (time.perf_counter_ns() - started) / 1e9
    finally:
        os.close(devnull)
    code = os.waitstatus_to_exitcode(status)
    return {"user": usage.ru_utime, "sys": usage.ru_stime, "cpu": usage.ru_utime + usage.ru_stime,
            "wall": wall, "exit": code}


def spread(values, scale=1.0, fmt="{:.6f}"):
    return "  ".join(fmt.format(v * scale) for v in (min(values), statistics.median(values), max(values)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-n", "--runs", type=int, default=15)
    parser.add_argument("--warmup", type=int, default=2)
    parser.add_argument("--label-a", default=None)
    parser.add_argument("--label-b", default=None)
    parser.add_argument("a")
    parser.add_argument("b")
    args = parser.parse_args()
    a, b = shlex.split(args.a), shlex.split(args.b)
    label_a, label_b = args.label_a or args.a, args.label_b or args.b

    for _ in range(args.warmup):
        run_once(a)
        run_once(b)
    runs_a, runs_b = [], []
    for _ in range(args.runs):
        runs_a.append(run_once(a))
        runs_b.append(run_once(b))

    print(f"A: {label_a}")
    print(f"B: {label_b}")
    print(f"runs: {args.runs} pairs after {args.warmup} warm-up pairs; seconds as min  median  max")
    for key in ("user", "sys", "cpu", "wall"):
        print(f"A {key:<5} {spread([r[key] for r in runs_a])}")
        print(f"B {key:<5} {spread([r[key] for r in runs_b])}")
    for key in ("cpu", "wall"):
        # A run too short for the kernel's tick accounting has cpu 0; leave it out of the ratio.
        ratios = [ra[key] / rb[key] for ra, rb in zip(runs_a, runs_b) if rb[key] > 0]
        if ratios:
            print(f"ratio A/B {key:<5} {spread(ratios, fmt='{:.3f}')}")
        else:
            print(f"ratio A/B {key:<5} n/a")
    failed = [r["exit"] for r in runs_a + runs_b if r["exit"] != 0]
    if failed:
        print(f"note: {len(failed)} runs exited non-zero ({sorted(set(failed))})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
