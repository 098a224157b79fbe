#!/usr/bin/env python3
"""Freezes and thaws real children from several programs at once on one frozen-process file,
under a CPU load it makes itself (a busy loop pinned to every processor), and checks the kernel
against the file after every round: no child may be stopped without a record, no record may
name a running child once the writers are done, and `thaw --all` must leave no child stopped.

Writers of a round, started together: two or more copies of the freeze-service driver of the
tests (random freezes and thaws of the children, a listing every tenth operation) and the real
tool (`hivelo-cli freeze`/`thaw`, one process per operation). In every third round one driver is
killed at a random moment; the next program to open the file must then drop the record of a
child that was never stopped (or was resumed) and keep every other. Every fifth round, and at
the end, `hivelo-cli thaw --all` must resume every child.

Children: single-threaded sleepers and children with more threads (sleeping, or busy so that a
stop is often taken by a thread other than the main one). All of them, and the load, die with
this script.

    bench/freeze-stress.py [--rounds N] [--drivers N] [--ops N] [--tool-ops N] [--sleepers N]
                           [--threaded N] [--no-load] [--seed N] [--helpers DIR] [--cli PATH]
    bench/freeze-stress.py load -- COMMAND [ARGS...]   runs COMMAND under the same load

Without paths it takes the test helpers and the tool of the newest build under build/
(`cmake --build build/test --target hivelo-cli freeze_service_driver freeze_sleeper freeze_threads`).
Prints the counts; the exit status is 1 when any check failed.
"""

import argparse
import ctypes
import glob
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIGSTOP_BIT = 1 << (signal.SIGSTOP - 1)
libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def die_with_parent():
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def newest(pattern):
    found = sorted(glob.glob(os.path.join(ROOT, pattern)), key=os.path.getmtime, reverse=True)
    return found[0] if found else None


class Load:
    """One busy loop pinned to each processor this script may run on."""

    def __init__(self):
        self.pids = []
        for cpu in sorted(os.sched_getaffinity(0)):
            pid = os.fork()
            if pid == 0:
                die_with_parent()
                os.sched_setaffinity(0, {cpu})
                while True:
                    pass
            self.pids.append(pid)

    def stop(self):
        for pid in self.pids:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        self.pids = []


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return None


def stop_view(pid):
    """(a SIGSTOP is queued, the state letter of every thread), read queue first; None when gone."""
    status = read(f"/proc/{pid}/status")
    if status is None:
        return None
    pending = 0
    for line in status.splitlines():
        key, _, value = line.partition(":")
        if key in ("SigPnd", "ShdPnd"):
            pending |= int(value.strip(), 16)
    states = []
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return None
    for tid in tids:
        stat = read(f"/proc/{pid}/task/{tid}/stat")
        if stat:
            states.append(stat[stat.rfind(")") + 2])
    return bool(pending & SIGSTOP_BIT), states


def settled_state(pid, limit=5.0):
    """'stopped' once every thread is stopped (a stop sent again stays queued meanwhile),
    'running' once none is and none is on its way; 'unsettled' after `limit` seconds; 'gone'."""
    deadline = time.monotonic() + limit
    while True:
        view = stop_view(pid)
        if view is None:
            return "gone"
        queued, states = view
        stopped = [s in "Tt" for s in states]
        if stopped and all(stopped):
            return "stopped"
        if not queued and not any(stopped):
            return "running"
        if time.monotonic() > deadline:
            return "unsettled"
        time.sleep(0.002)


def recorded(state_file):
    text = read(state_file)
    if not text:
        return set()
    try:
        return {element["pid"] for element in json.loads(text)}
    except (ValueError, KeyError, TypeError):
        return set()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=30)
    parser.add_argument("--drivers", type=int, default=2)
    parser.add_argument("--ops", type=int, default=300, help="operations of each driver in a round")
    parser.add_argument("--tool-ops", type=int, default=20, help="tool runs in a round")
    parser.add_argument("--sleepers", type=int, default=40)
    parser.add_argument("--threaded", type=int, default=8)
    parser.add_argument("--no-load", action="store_true")
    parser.add_argument("--seed", type=int, default=int(time.time()))
    parser.add_argument("--helpers", default=None)
    parser.add_argument("--cli", default=None)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    sys.stdout.reconfigure(line_buffering=True)

    if args.command and args.command[0] == "load":
        command = args.command[1:]
        if command and command[0] == "--":
            command = command[1:]
        if not command:
            parser.error("load needs a command")
        load = Load()
        try:
            return subprocess.call(command)
        finally:
            load.stop()

    helpers = args.helpers or os.path.dirname(newest("build/*/test-helpers/freeze_service_driver") or "")
    cli = args.cli or newest("build/*/HiveloCLI/hivelo-cli")
    for program in ("freeze_service_driver", "freeze_sleeper", "freeze_threads"):
        if not helpers or not os.access(os.path.join(helpers, program), os.X_OK):
            sys.exit(f"no {program} found; build the test helpers and pass --helpers DIR")
    if not cli or not os.access(cli, os.X_OK):
        sys.exit("no hivelo-cli found; build it and pass --cli PATH")

    random.seed(args.seed)
    print(f"seed {args.seed}")
    home = tempfile.mkdtemp(prefix="freeze-stress-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CONFIG_HOME=f"{home}/config",
               XDG_CACHE_HOME=f"{home}/cache")
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)  # the tool's notice then fails at once
    state_file = f"{home}/data/Hivelo/frozen_pids.json"
    me = str(os.getpid())

    children = []
    load = None
    counts = dict(operations=0, driver_ops=0, tool_runs=0, killed=0, writer_failures=0,
                  stopped_without_record=0, recorded_but_running=0, stale_after_next=0,
                  left_stopped_after_thaw_all=0, unsettled=0, thaw_all_failures=0)
    try:
        for _ in range(args.sleepers):
            children.append(subprocess.Popen([f"{helpers}/freeze_sleeper", me]))
        for i in range(args.threaded):
            mode = ["spin"] if i % 2 == 0 else []
            children.append(subprocess.Popen([f"{helpers}/freeze_threads", me, "2" if mode else "3"] + mode,
                                             stdout=subprocess.DEVNULL))
        pids = [str(child.pid) for child in children]
        for child in children:
            settled_state(child.pid)
        if not args.no_load:
            load = Load()

        def tool(*arguments):
            return subprocess.run([cli, *arguments], env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, text=True)

        def check(round_number, clean):
            got = recorded(state_file)
            for child in children:
                state = settled_state(child.pid)
                if state == "unsettled":
                    counts["unsettled"] += 1
                    print(f"round {round_number}: pid {child.pid} never settled")
                elif state == "stopped" and child.pid not in got:
                    counts["stopped_without_record"] += 1
                    print(f"round {round_number}: pid {child.pid} is stopped without a record")
                elif state == "running" and child.pid in got and clean:
                    counts["recorded_but_running"] += 1
                    print(f"round {round_number}: pid {child.pid} is recorded but runs")

        def thaw_all(round_number):
            run = tool("thaw", "--all")
            counts["tool_runs"] += 1
            counts["operations"] += 1
            if run.returncode != 0:
                counts["thaw_all_failures"] += 1
                print(f"round {round_number}: thaw --all failed: {run.stderr.strip()}")
            for child in children:
                if settled_state(child.pid) != "running":
                    counts["left_stopped_after_thaw_all"] += 1
                    print(f"round {round_number}: pid {child.pid} is still stopped after thaw --all")

        for round_number in range(1, args.rounds + 1):
            gate_read, gate_write = os.pipe()
            drivers = [subprocess.Popen([f"{helpers}/freeze_service_driver", state_file,
                                         str(random.randrange(1 << 30)), str(args.ops), *pids],
                                        stdin=gate_read, stderr=subprocess.PIPE, text=True)
                       for _ in range(args.drivers)]
            os.close(gate_read)

            def tool_writer():
                for _ in range(args.tool_ops):
                    tool(random.choice(["freeze", "thaw"]), random.choice(pids))

            writer = threading.Thread(target=tool_writer)
            os.close(gate_write)  # the drivers start now
            writer.start()
            kill_round = round_number % 3 == 0
            if kill_round:
                time.sleep(random.uniform(0, 0.5))
                os.kill(drivers[0].pid, signal.SIGKILL)
                counts["killed"] += 1
            writer.join()
            for i, driver in enumerate(drivers):
                _, error = driver.communicate()
                if driver.returncode != 0 and not (kill_round and i == 0):
                    counts["writer_failures"] += 1
                    print(f"round {round_number}: a driver ended with {driver.returncode}: {error.strip()}")
            counts["driver_ops"] += args.ops * args.drivers
            counts["tool_runs"] += args.tool_ops
            counts["operations"] += args.ops * args.drivers + args.tool_ops

            check(round_number, clean=not kill_round)
            if kill_round:
                # The next program to open the file drops what names a running child.
                tool("frozen")
                counts["tool_runs"] += 1
                got = recorded(state_file)
                for child in children:
                    if child.pid in got and settled_state(child.pid) == "running":
                        counts["stale_after_next"] += 1
                        print(f"round {round_number}: pid {child.pid} is still recorded and runs")
            if round_number % 5 == 0 or round_number == args.rounds:
                thaw_all(round_number)
    finally:
        if load:
            load.stop()
        for child in children:
            child.kill()
            child.wait()
        shutil.rmtree(home, ignore_errors=True)

    loops = len(os.sched_getaffinity(0)) if not args.no_load else 0
    print(f"rounds {args.rounds}, operations {counts['operations']} ({counts['driver_ops']} by {args.drivers} drivers, "
          f"{counts['tool_runs']} tool runs), children {args.sleepers} single-threaded and {args.threaded} with "
          f"threads, {loops} busy loops, {counts['killed']} drivers killed")
    failures = 0
    for key in ("stopped_without_record", "recorded_but_running", "stale_after_next", "left_stopped_after_thaw_all",
                "unsettled", "writer_failures", "thaw_all_failures"):
        print(f"{key.replace('_', ' ')}: {counts[key]}")
        failures += counts[key]
    return 1 if failures else 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    sys.exit(main())
