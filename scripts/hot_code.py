#!/usr/bin/env python3
"""Writes src/shell/hot_code.ld: the code kadrune runs in play, to be linked
together at the front of the program's code.

    scripts/hot_code.py [--build BUILD_DIR] [--rounds N] [--no-valgrind] [--fresh]

The kernel maps a program's code a window of pages at a time (64 KiB around
each page first run), and every mapped page counts into the resident memory:
with the code a game runs spread over the whole program, nearly all of it is
resident. Linked together, it takes a few windows.

The script plays the sample world (bench/sample_cycle.txt and the transcript
tests' inputs) and the full-capacity world (bench/make_world.py) with the
kadrune of a statically linked build (the `default` preset), finds the
sections of code run, and writes the linker script that puts them first:
once with Valgrind's instruction trace, where Valgrind is installed (every
function run, with the string functions Valgrind's processor is given), then
with the kernel's page faults (perf), which show what this processor runs
that was left out, the program linked again after each round until no fault
falls outside: first for plain play, then for saving, restoring and the
game's other ends, which come after. Sections named in the script before are
kept, in their order, unless --fresh begins anew.
Run it again when the code a game runs has changed much; a function left out
of the script still runs, from a page of its own.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
SCRIPT = os.path.join(SOURCE, "src", "shell", "hot_code.ld")
HEADER = """\
/* The code kadrune runs in play, linked together at the front of the
   program's code, so that the pages the kernel maps around the ones a game
   runs hold code it runs too. Written by scripts/hot_code.py, which says how.
   Input sections only: a name that matches nothing is passed over. */
SECTIONS
{
  .text.hot :
  {
"""
FOOTER = """\
  }
}
INSERT BEFORE .text;
"""


def code_sections(map_path):
    """(address, size, pattern) of every code input section in a link map."""
    text = open(map_path).read()
    text = text[text.index("Linker script and memory map"):]
    sections, pending = [], None
    for line in text.splitlines():
        m = re.match(r"^ (\.\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)$", line)
        if not m:
            name = re.match(r"^ (\.\S+)$", line)
            if name:
                pending = name.group(1)
                continue
            rest = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S+)$", line)
            if not (rest and pending):
                pending = None
                continue
            m = (pending,) + rest.groups()
            pending = None
        else:
            m = m.groups()
        name, address, size, source = m[0], int(m[1], 16), int(m[2], 16), m[3]
        if size == 0 or not (name == ".text" or name.startswith(".text.")):
            continue
        archive = re.match(r"^(.*)\((.*)\)$", source)
        if archive:
            pattern = "*%s:%s" % (os.path.basename(archive.group(1)), archive.group(2))
        else:
            pattern = "*" + os.path.basename(source)
        sections.append((address, size, "%s(%s)" % (pattern, name)))
    sections.sort()
    return sections


def section_of(sections, address):
    lo, hi = 0, len(sections)
    while lo < hi:
        mid = (lo + hi) // 2
        if sections[mid][0] <= address:
            lo = mid + 1
        else:
            hi = mid
    if lo and address < sections[lo - 1][0] + sections[lo - 1][1]:
        return sections[lo - 1][2]
    return None


def valgrind_addresses(kadrune, data, commands):
    """Link addresses of the instructions run (valgrind loads a PIE at 0x108000)."""
    reader, writer = os.pipe()
    with open(commands) as stdin:
        trace = subprocess.Popen(["valgrind", "--tool=lackey", "--trace-mem=yes",
                                  "--log-fd=%d" % writer, kadrune, "--data", data],
                                 stdin=stdin, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, pass_fds=(writer,))
    os.close(writer)
    seen = set()
    with os.fdopen(reader, "rb") as log:
        for line in log:
            if line.startswith(b"I "):
                seen.add(int(line.split()[1].split(b",")[0], 16) >> 4)
    if trace.wait() != 0:
        sys.exit("hot_code: kadrune under valgrind failed")
    return {(a << 4) - 0x108000 for a in seen}


def fault_addresses(kadrune, data, commands, work):
    """Link addresses of the code pages faulted in, from perf's page faults."""
    record = os.path.join(work, "faults.data")
    subprocess.run(["perf", "record", "-q", "-e", "page-faults", "-c", "1", "-d", "-o", record,
                    kadrune, "--data", data], stdin=open(commands),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    out = subprocess.run(["perf", "script", "-i", record, "-F", "addr", "--show-mmap-events"],
                         capture_output=True, text=True, check=True).stdout
    name = os.path.realpath(kadrune)
    start = end = offset = None
    addresses = set()
    for line in out.splitlines():
        mmap = re.search(r"\[(0x[0-9a-f]+)\((0x[0-9a-f]+)\) @ (0x[0-9a-f]+) .*\]: r-xp (\S+)", line)
        if mmap:
            if os.path.realpath(mmap.group(4)) == name:
                start, offset = int(mmap.group(1), 16), int(mmap.group(3), 16)
                end = start + int(mmap.group(2), 16)
            continue
        if "PERF_RECORD" in line or start is None:
            continue
        try:
            address = int(line.strip(), 16)
        except ValueError:
            continue
        if start <= address < end:
            addresses.add(address - start + offset)
    return addresses


def read_script():
    if not os.path.exists(SCRIPT):
        return []
    return [line.strip() for line in open(SCRIPT)
            if re.match(r"^\s+\*\S+\(\.text", line)]


def write_script(entries):
    with open(SCRIPT + ".new", "w") as f:
        f.write(HEADER)
        for entry in entries:
            f.write("    %s\n" % entry)
        f.write(FOOTER)
    os.replace(SCRIPT + ".new", SCRIPT)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--no-valgrind", action="store_true")
    parser.add_argument("--fresh", action="store_true",
                        help="begin a new list rather than add to the one in the script")
    args = parser.parse_args()
    kadrune = os.path.join(args.build, "kadrune")
    link_map = os.path.join(args.build, "kadrune.map")
    if not os.path.exists(link_map):
        sys.exit("hot_code: no %s: build a statically linked kadrune first" % link_map)

    work = tempfile.mkdtemp(prefix="kadrune-hot-")
    try:
        subprocess.run([sys.executable, os.path.join(SOURCE, "bench", "make_world.py"),
                        os.path.join(work, "fen-plain"), "--commands", "20000",
                        "--walkthrough", os.path.join(work, "fen.txt")], check=True)
        subprocess.run([os.path.join(args.build, "kadrune-pack"), "--dir",
                        os.path.join(work, "fen-plain"), os.path.join(work, "fen")], check=True)
        with open(os.path.join(SOURCE, "bench", "sample_cycle.txt")) as f:
            cycle = f.read()
        with open(os.path.join(work, "sample.txt"), "w") as f:
            f.write(cycle * 200)
        with open(os.path.join(work, "fen.txt")) as f:
            fen_lines = f.readlines()
        with open(os.path.join(work, "fen-short.txt"), "w") as f:
            f.writelines(fen_lines[:1000])
        sample = os.path.join(args.build, "worlds", "sample")
        plays = [(os.path.join(work, "fen"), os.path.join(work, "fen.txt")),
                 (sample, os.path.join(work, "sample.txt")), (sample, os.devnull)]
        walks = os.path.join(SOURCE, "tests", "walkthroughs")
        # What every game runs comes first, what saving, restoring and the
        # game's other ends run after it: a game that never saves leaves
        # those pages out.
        endings = [(sample, os.path.join(walks, n)) for n in sorted(os.listdir(walks))
                   if n.endswith(".in")]

        entries = [] if args.fresh else read_script()
        known = set(entries)

        def take(addresses):
            sections = code_sections(link_map)
            found = []
            for address in sorted(addresses):
                entry = section_of(sections, address)
                if entry and entry not in known:
                    known.add(entry)
                    entries.append(entry)
                    found.append(entry)
            return found

        def relink():
            write_script(entries)
            subprocess.run(["cmake", "--build", args.build, "--target", "kadrune"],
                           stdout=subprocess.DEVNULL, check=True)

        if not args.no_valgrind and shutil.which("valgrind"):
            traced = set()
            for data, commands in [(os.path.join(work, "fen"), os.path.join(work, "fen-short.txt")),
                                   (sample, os.path.join(work, "sample.txt"))]:
                traced |= valgrind_addresses(kadrune, data, commands)
            print("hot_code: valgrind: %d sections more" % len(take(traced)))
            relink()
        for phase, runs in (("play", plays), ("saves and endings", plays + endings)):
            for round_number in range(args.rounds):
                faulted = set()
                for data, commands in runs:
                    faulted |= fault_addresses(kadrune, data, commands, work)
                found = take(faulted)
                print("hot_code: faults of %s, round %d: %d sections more"
                      % (phase, round_number + 1, len(found)))
                if not found:
                    break
                relink()
        write_script(entries)
        print("hot_code: %s names %d sections" % (os.path.relpath(SCRIPT, SOURCE), len(entries)))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
