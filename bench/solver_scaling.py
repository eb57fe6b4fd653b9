#!/usr/bin/env python3
"""How kadrune-solve scales with its threads, on the sample game.

    solver_scaling.py --build BUILD_DIR [--runs K] [--jobs N] [--world DIR]

Runs `kadrune-solve --jobs 1` and `kadrune-solve --jobs N` (N: every core
of the machine) one after the other, K times each, interleaved (1 N 1 N ...)
so that the machine's drift falls on both alike, and takes the ratio of the
wall times pair by pair. Every report must be the same byte for byte but for
the summary line's time and states a second, which tell the speed. Prints
each pair, the median ratio, the peak resident memory of each and the load
average before and after, which says how busy the machine was; then the
heap bytes the search keeps a state (bench/kadrune_solver_memory, when the
build has it), and last the two figures against their targets: at least 8
times faster on every core, and at most half the 1,024 bytes a state that
the search took before.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import time


def run(solver, jobs, world):
    """Wall seconds, peak RSS in KiB and the report without its timing."""
    started = time.monotonic()
    process = subprocess.Popen([solver, "--jobs", str(jobs), world],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    report = process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - started
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        sys.exit(f"solver_scaling: kadrune-solve --jobs {jobs} failed")
    timeless = re.sub(rb", [0-9.]+ s, [0-9]+ states/s,", b",", report)
    return wall, usage.ru_maxrss, timeless


SPEED_UP_TARGET = 8.0
BYTES_BEFORE = 1024


def bytes_a_state(build, world):
    """The heap bytes a state of kadrune_solver_memory, or None without it."""
    program = os.path.join(build, "bench", "kadrune_solver_memory")
    if not os.path.exists(program):
        return None
    out = subprocess.run([program, world], stdout=subprocess.PIPE, check=True, text=True).stdout
    print(out.strip())
    found = re.search(r"([0-9]+) heap bytes a state", out)
    return int(found.group(1)) if found else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--world")
    args = parser.parse_args()
    solver = os.path.join(args.build, "kadrune-solve")
    world = args.world or os.path.join(args.build, "worlds", "school")
    load_before = os.getloadavg()
    ratios, ones, alls, rss = [], [], [], {1: 0, args.jobs: 0}
    reference = None
    for i in range(args.runs):
        one, rss_one, report_one = run(solver, 1, world)
        many, rss_many, report_many = run(solver, args.jobs, world)
        for report in (report_one, report_many):
            if reference is None:
                reference = report
            elif report != reference:
                sys.exit("solver_scaling: the reports differ")
        rss[1] = max(rss[1], rss_one)
        rss[args.jobs] = max(rss[args.jobs], rss_many)
        ones.append(one)
        alls.append(many)
        ratios.append(one / many)
        print(f"run {i + 1}: --jobs 1 {one:.2f} s, --jobs {args.jobs} {many:.2f} s, "
              f"{one / many:.2f} times faster", flush=True)
    load_after = os.getloadavg()
    print(f"median: --jobs 1 {statistics.median(ones):.2f} s, --jobs {args.jobs} "
          f"{statistics.median(alls):.2f} s; ratio pair by pair {statistics.median(ratios):.2f} "
          f"(best {max(ratios):.2f}); the same report in every run")
    print(f"peak RSS: --jobs 1 {rss[1]} KiB, --jobs {args.jobs} {rss[args.jobs]} KiB")
    print("load average (1, 5, 15 min): before %.1f %.1f %.1f, after %.1f %.1f %.1f"
          % (load_before + load_after))
    per_state = bytes_a_state(args.build, world)
    speed_up = statistics.median(ratios)
    print(f"speed-up at --jobs {args.jobs} against --jobs 1: {speed_up:.2f} times "
          f"(target at least {SPEED_UP_TARGET:.0f}: {'met' if speed_up >= SPEED_UP_TARGET else 'missed'}); "
          "the report the same byte for byte")
    if per_state is not None:
        print(f"memory a state: {per_state} heap bytes (target at most {BYTES_BEFORE // 2}, half "
              f"of {BYTES_BEFORE}: {'met' if 2 * per_state <= BYTES_BEFORE else 'missed'})")


if __name__ == "__main__":
    main()
