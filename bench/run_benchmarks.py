#!/usr/bin/env python3
"""Whole-process benchmarks of kadrune, side by side with two peers.

    run_benchmarks.py --build BUILD_DIR [--default-build DIR] [--web WEB_BUILD]
                      [--solver] [--peers DIR] [--runs K] [--startup-runs K]
                      [--counts 1000,10000,100000] [--work DIR] [--no-peers]

For each program and game: the start-up to the first prompt (the process run
with no commands), then 1,000, 10,000 and 100,000 commands piped through
standard input with the output sent to /dev/null. Per command is the wall
time less the start-up, divided by the number of commands; peak resident
memory is the largest the kernel reports for the process (wait4). The runs
are interleaved: each round runs every program once, one after the other,
so that the machine's drift falls on all of them alike, and each run with
commands follows a start-up run of the same program, whose time it less;
every figure is the median of its runs, and every ratio the median of the
ratios of the runs of one round.

Kadrune plays the generated full-capacity world (make_world.py, scrambled by
the build's kadrune-pack) and the sample world; the peers (dfrotz, ScottFree)
play the small games in the peers folder, which is copied first since it may
be read-only. A peer that is not installed is left out with a note.

--default-build puts a second build of kadrune (the `default` preset's, the
one the README's play command makes) into the same rounds. --web runs
web_benchmark.js (the browser player against this build's kadrune) and
--solver runs solver_scaling.py and kadrune_solver_memory on the build's
kadrune-solve. At the end, every target is set against its figure.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

# Its targets, from the solver benchmark beside this one; no bytecode is
# left in the source folder.
sys.dont_write_bytecode = True
import solver_scaling  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def build_helper(work):
    """The measuring helper, compiled small and static (see spawn_measure.c)."""
    helper = os.path.join(work, "spawn_measure")
    source = os.path.join(HERE, "spawn_measure.c")
    cc = os.environ.get("CC", "cc")
    if subprocess.run([cc, "-O2", "-static", "-o", helper, source]).returncode != 0:
        subprocess.run([cc, "-O2", "-o", helper, source], check=True)
    return helper


def median_run(helper, argv, stdin_path, runs, env=None, cwd=None):
    """Median wall time in seconds and the largest peak resident memory in
    KiB of `runs` runs, standard input from the file, output to /dev/null."""
    out = subprocess.run([helper, str(runs), stdin_path] + argv, env=env, cwd=cwd,
                         check=True, capture_output=True, text=True).stdout
    walls, rss = [], []
    for line in out.splitlines():
        ns, kib = line.split()
        walls.append(int(ns) / 1e9)
        rss.append(int(kib))
    return statistics.median(walls), max(rss)


def repeat_lines(lines, n, out, extra=()):
    with open(out, "w", newline="\n") as f:
        for i in range(n):
            f.write(lines[i % len(lines)] + "\n")
        for line in extra:
            f.write(line + "\n")


class Subject:
    """One program playing one game: how to start it and the command files."""

    def __init__(self, name, argv, commands, env=None, cwd=None, extra=()):
        self.name, self.argv, self.commands = name, argv, commands
        self.env, self.cwd, self.extra = env, cwd, extra


def prepare_kadrune(args, work):
    pack = os.path.join(args.build, "kadrune-pack")
    plain, world = os.path.join(work, "fen-plain"), os.path.join(work, "fen")
    walk = os.path.join(work, "fen-walkthrough.txt")
    subprocess.run([sys.executable, os.path.join(HERE, "make_world.py"), plain,
                    "--commands", str(max(args.counts)), "--walkthrough", walk], check=True)
    subprocess.run([pack, "--dir", plain, world], check=True)
    subprocess.run([pack, "--dir", os.path.join(SOURCE, "worlds", "sample"),
                    os.path.join(work, "sample")], check=True)
    with open(walk) as f:
        fen_lines = f.read().splitlines()
    with open(os.path.join(HERE, "sample_cycle.txt")) as f:
        sample_lines = f.read().splitlines()
    env = {k: v for k, v in os.environ.items() if not k.startswith("KADRUNE_")}
    builds = [("kadrune", args.build)]
    if args.default_build:
        builds.append(("kadrune default build", args.default_build))
    # Saved games go to the current folder: run where nothing is in the way.
    subjects = []
    for label, build in builds:
        kadrune = os.path.join(build, "kadrune")
        subjects += [
            Subject(f"{label} (full-capacity world)", [kadrune, "--data", world], fen_lines,
                    env, work),
            Subject(f"{label} (sample world)", [kadrune, "--data", os.path.join(work, "sample")],
                    sample_lines, env, work),
        ]
    return subjects


def prepare_peers(args, work):
    subjects = []
    peers = os.path.join(work, "peers")
    shutil.copytree(args.peers, peers, dirs_exist_ok=True)
    for folder, _, files in os.walk(peers):
        for name in [folder] + [os.path.join(folder, f) for f in files]:
            os.chmod(name, os.stat(name).st_mode | 0o200)
    dfrotz, scottfree = "/usr/games/dfrotz", "/usr/games/scottfree"
    if os.access(dfrotz, os.X_OK) and shutil.which("inform6"):
        subprocess.run([os.path.join(peers, "inform", "build.sh")], check=True,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(peers, "inform", "cycle.txt")) as f:
            lines = f.read().splitlines()
        subjects.append(Subject("dfrotz (keeper.z5)",
                                [dfrotz, "-m", "-q", "-w", "255", "-s", "1",
                                 os.path.join(peers, "inform", "keeper.z5")], lines))
    else:
        print("note: dfrotz or inform6 is not installed; dfrotz is left out", file=sys.stderr)
    if os.access(scottfree, os.X_OK):
        subprocess.run([os.path.join(peers, "scottfree", "build.sh")], check=True)
        with open(os.path.join(peers, "scottfree", "cycle.txt")) as f:
            lines = f.read().splitlines()
        env = dict(os.environ, TERM="vt100", LINES="24", COLUMNS="80",
                   LD_PRELOAD=os.path.join(peers, "scottfree", "nosleep.so"))
        # ScottFree never ends at the end of input: its command files end in QUIT.
        subjects.append(Subject("ScottFree (keeper.dat)",
                                [scottfree, os.path.join(peers, "scottfree", "keeper.dat")],
                                lines, env, extra=("QUIT",)))
    else:
        print("note: scottfree is not installed; ScottFree is left out", file=sys.stderr)
    return subjects


def run_once(helper, subject, path):
    """One run: wall time in seconds and peak resident memory in KiB."""
    return median_run(helper, subject.argv, path, 1, subject.env, subject.cwd)


def command_files(subjects, counts, work):
    files = {}
    for k, subject in enumerate(subjects):
        for n in [0] + counts:
            path = os.path.join(work, f"subject{k}-{n}.txt")
            repeat_lines(subject.commands, n, path, subject.extra)
            files[subject.name, n] = path
    return files


def interleaved(helper, subjects, files, n, rounds):
    """`rounds` rounds of one run of every subject after the other (A B C A
    B C ...), so that the machine's drift over the runs falls on all alike.
    For each subject, its runs in round order: (wall seconds, peak KiB)."""
    runs = {subject.name: [] for subject in subjects}
    for _ in range(rounds):
        for subject in subjects:
            runs[subject.name].append(run_once(helper, subject, files[subject.name, n]))
    return runs


def measure(helper, subjects, args, work):
    """Start-up and per-command figures of every subject, each a median of
    its runs, and the runs themselves, for ratios taken round by round. Each
    run with commands is paired with a start-up run made just before it, in
    the same round, and its per-command figure is the difference of the two:
    what the machine's drift puts on the one it puts on the other too."""
    files = command_files(subjects, args.counts, work)
    startup_runs = interleaved(helper, subjects, files, 0, args.startup_runs)
    per_command = {}  # (name, n) -> per-command microseconds of each round
    peak = {}
    for n in args.counts:
        # Short runs are repeated more: they are the ones a passing load on
        # the machine moves most.
        rounds = min(50, args.runs * max(1, round((max(args.counts) / n) ** 0.5)))
        for subject in subjects:
            per_command[subject.name, n] = []
            peak[subject.name, n] = 0
        for _ in range(rounds):
            for subject in subjects:
                start, _ = run_once(helper, subject, files[subject.name, 0])
                wall, kib = run_once(helper, subject, files[subject.name, n])
                startup_runs[subject.name].append((start, 0))
                per_command[subject.name, n].append((wall - start) * 1e6 / n)
                peak[subject.name, n] = max(peak[subject.name, n], kib)
    startup = {name: statistics.median(w for w, _ in runs) for name, runs in startup_runs.items()}
    return startup, startup_runs, per_command, peak


def paired_ratio(peer_runs, mine_runs):
    """The median of the ratios of the runs made one after the other."""
    return statistics.median(p / m for p, m in zip(peer_runs, mine_runs))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="build folder with kadrune and kadrune-pack")
    parser.add_argument("--peers", default=os.path.join(SOURCE, "..", "shared", "peers"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--startup-runs", type=int, default=51)
    parser.add_argument("--counts", default="1000,10000,100000")
    parser.add_argument("--work")
    parser.add_argument("--no-peers", action="store_true")
    parser.add_argument("--default-build", help="the default preset's build folder, measured too")
    parser.add_argument("--web", help="the web preset's build folder: the browser player too")
    parser.add_argument("--solver", action="store_true",
                        help="kadrune-solve's scaling and memory per state too")
    parser.add_argument("--solver-runs", type=int, default=4)
    args = parser.parse_args()
    args.counts = [int(c) for c in args.counts.split(",")]
    args.peers = os.path.abspath(args.peers)
    # The programs run in folders of their own: the build is found from anywhere.
    args.build = os.path.abspath(args.build)
    if args.default_build:
        args.default_build = os.path.abspath(args.default_build)
    work = args.work or tempfile.mkdtemp(prefix="kadrune-bench-")
    os.makedirs(work, exist_ok=True)

    subjects = prepare_kadrune(args, work)
    if not args.no_peers:
        if os.path.isdir(args.peers):
            subjects += prepare_peers(args, work)
        else:
            print(f"note: no peers folder at {args.peers}", file=sys.stderr)

    helper = build_helper(work)
    startup, startup_runs, per_command, peak = measure(helper, subjects, args, work)
    top = max(args.counts)

    print(f"machine: {os.cpu_count()} cores, {platform_cpu()}; work folder {work}")
    print(f"runs: interleaved, every program once in each round; start-up {args.startup_runs} "
          f"rounds, commands {args.runs} rounds or more (short runs repeated up to 50 times), "
          f"each after a start-up run of its own; figures are medians")
    print()
    header = f"{'program':44} {'start-up ms':>11} " + " ".join(
        f"{'µs/cmd @' + format(n, ','):>16}" for n in args.counts) + \
        f" {'cmd/s @' + format(top, ','):>16} {'peak RSS KiB':>12}"
    print(header)
    for subject in subjects:
        name = subject.name
        medians = {n: statistics.median(per_command[name, n]) for n in args.counts}
        line = f"{name:44} {startup[name] * 1e3:11.2f} " + " ".join(
            f"{medians[n]:16.2f}" for n in args.counts)
        line += f" {1e6 / medians[top]:16,.0f} {peak[name, top]:12d}"
        print(line)

    print()
    print(f"ratios (peer / kadrune, the median of the ratios of runs made one after the other; "
          f"above 1 means kadrune is faster or smaller), at {top:,} commands:")
    mine = [s.name for s in subjects if s.name.startswith("kadrune")]
    start_ratios = {}
    for peer in ("dfrotz (keeper.z5)", "ScottFree (keeper.dat)"):
        if peer not in startup:
            continue
        for name in mine:
            label = name[len("kadrune "):]
            start_ratio = paired_ratio([w for w, _ in startup_runs[peer]],
                                       [w for w, _ in startup_runs[name]])
            start_ratios[peer, name] = start_ratio
            print(f"  {peer:24} vs kadrune {label:36}: per command "
                  f"{paired_ratio(per_command[peer, top], per_command[name, top]):7.2f}, "
                  f"start-up {start_ratio:5.2f}, "
                  f"peak RSS {peak[peer, top] / peak[name, top]:5.2f}")

    targets = []
    full = "kadrune (full-capacity world)"
    worst = max(statistics.median(per_command[full, n]) for n in args.counts)
    targets.append(("per command, full-capacity world, at most 4.5 µs at every count",
                    " / ".join(f"{statistics.median(per_command[full, n]):.2f}"
                               for n in args.counts) + " µs", worst <= 4.5))
    users = "kadrune default build" if args.default_build else "kadrune"
    for world in ("full-capacity world", "sample world"):
        name = f"{users} ({world})"
        kib = max(peak[name, n] for n in args.counts)
        targets.append((f"{users}, {world}: peak RSS under 2 MiB", f"{kib:,} KiB", kib < 2048))
        if ("dfrotz (keeper.z5)", name) in start_ratios:
            ratio = start_ratios["dfrotz (keeper.z5)", name]
            targets.append((f"{users}, {world}: start-up no slower than dfrotz",
                            f"dfrotz / kadrune {ratio:.2f}", ratio >= 1.0))
    if args.web:
        targets += web_figures(args)
    if args.solver:
        targets += solver_figures(args)

    print()
    print("targets:")
    for what, figure, met in targets:
        print(f"  {'met   ' if met else 'MISSED'} {what}: {figure}")


def streamed(argv):
    """Runs a benchmark of its own, its report shown as it comes; its text."""
    print()
    print("$ " + " ".join(argv), flush=True)
    process = subprocess.run(argv, stdout=subprocess.PIPE, text=True)
    sys.stdout.write(process.stdout)
    if process.returncode != 0:
        sys.exit(f"run_benchmarks: {os.path.basename(argv[1])} failed")
    return process.stdout


def found(pattern, text, what):
    match = re.search(pattern, text)
    if not match:
        sys.exit(f"run_benchmarks: no {what} in the report")
    return float(match.group(1))


def web_figures(args):
    report = streamed(["node", os.path.join(HERE, "web_benchmark.js"),
                       "--native", args.build, "--web", os.path.abspath(args.web)])
    ratio = found(r"module / native\s+([0-9.]+)", report, "module / native ratio")
    prompt = found(r"from the first script\s+([0-9.]+) ms", report, "first prompt")
    return [("browser player at most 3 times native per command", f"{ratio:.2f} times", ratio <= 3),
            ("browser player's first prompt within 50 ms of its script", f"{prompt:.1f} ms",
             prompt <= 50)]


def solver_figures(args):
    """solver_scaling.py's two figures, with its own targets; it runs the
    memory benchmark too, where the build has it."""
    report = streamed([sys.executable, os.path.join(HERE, "solver_scaling.py"),
                       "--build", args.build, "--runs", str(args.solver_runs)])
    ratio = found(r"ratio pair by pair ([0-9.]+)", report, "scaling ratio")
    targets = [(f"kadrune-solve, every core ({os.cpu_count()}) at least "
                f"{solver_scaling.SPEED_UP_TARGET:.0f} times --jobs 1",
                f"{ratio:.2f} times", ratio >= solver_scaling.SPEED_UP_TARGET)]
    if re.search(r"memory a state: [0-9]+ heap bytes", report):
        per_state = found(r"memory a state: ([0-9]+) heap bytes", report, "memory per state")
        before = solver_scaling.BYTES_BEFORE
        targets.append((f"kadrune-solve's memory per state halved (from {before:,} heap bytes)",
                        f"{per_state:.0f} bytes", 2 * per_state <= before))
    else:
        print("note: the build has no kadrune_solver_memory (it is built with the benchmarks)",
              file=sys.stderr)
    return targets


def platform_cpu():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown processor"


if __name__ == "__main__":
    main()
