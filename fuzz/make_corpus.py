#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/, from the
sample world and the test fixtures. The save sets that seed the restore
target are written by the engine itself: give the path of a built kadrune.

    fuzz/make_corpus.py build/kadrune

Each target's input format is described at the top of its source file."""

import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")
SEPARATOR = b"\n%%\n"


def world(folder):
    path = os.path.join(ROOT, folder)
    files = {}
    for name in sorted(os.listdir(path)):
        with open(os.path.join(path, name), "rb") as f:
            files[name] = f.read()
    return files


SAMPLE = world("worlds/sample")
EVERY_CODE = world("tests/fixtures/every_code")
ITEMS = world("tests/fixtures/items")
SPINE = world("tests/fixtures/spine")

SAMPLE_PLAY = b"look\nn\nlook\nget all\ns\ne\nopen\ni\ndrop rope\nw\nwait\nscore\ninfo\nz\nq\ny\n"
EVERY_CODE_PLAY = (b"look\nopen gate\npick key\nopen gate\nnorth\nwhere\nclock\nminute\nroll\n"
                   b"pray\nmind\nsouth\ncall guard\ndismiss guard\nread sign\nsay \"hello\"\n"
                   b"knock\nknock gently\nsmash lamp\nexamine lamp\nworry\nheft box\nhush\nwaltz\n"
                   b"score\nfaint\nsleep\n")
COLORS = b"\x1b[0m\n\x1b[1;33m\n\x1b[7m\n\x1b[36m\n"


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def data_files():
    order = ["Total.DAT", "Init.DAT", "Puzzle.DAT", "Item.DAT", "Person.DAT", "General.DAT",
             "Trash.DAT", "GP.DAT", "Color.DAT", "27.DAT", "PAGE"]
    sources = {"sample": SAMPLE, "every_code": EVERY_CODE, "items": ITEMS}
    for label, files in sources.items():
        for index, name in enumerate(order):
            if name == "Color.DAT":
                data = COLORS
            elif name == "PAGE":
                data = files.get("sign.txt", b"".join(files[n] for n in sorted(files)))
            else:
                data = files[name]
            write("data_files", f"{label}-{name}", bytes([index]) + data)
            if label == "sample":
                # The same file given raw: plain text where scrambled text
                # belongs.
                write("data_files", f"raw-{name}", bytes([index | 0x80]) + data)


def rules():
    for label, files, play in [("sample-27", SAMPLE, SAMPLE_PLAY), ("every_code", EVERY_CODE,
                                                                    EVERY_CODE_PLAY)]:
        write("rules", label, play + SEPARATOR + files["27.DAT"] + SEPARATOR + files["GP.DAT"])
    for room in ["28.DAT", "29.DAT"]:
        write("rules", "sample-" + room, SAMPLE_PLAY + SEPARATOR + SAMPLE[room] + SEPARATOR +
              SAMPLE["GP.DAT"])
    write("rules", "every_code-28", EVERY_CODE_PLAY + SEPARATOR + EVERY_CODE["28.DAT"] +
          SEPARATOR + EVERY_CODE["GP.DAT"])


def actions():
    write("actions", "sample-Init", SAMPLE["Init.DAT"])
    write("actions", "every_code-Init", EVERY_CODE["Init.DAT"])
    for label, files in [("sample", SAMPLE), ("every_code", EVERY_CODE)]:
        lines = []
        for name in sorted(files):
            for line in files[name].split(b"\n"):
                if line.startswith(b"*"):
                    lines.append(line[1:])
        write("actions", label + "-scripts", b"\n".join(lines) + b"\n")


def turn():
    write("turn", "sample-play", SAMPLE_PLAY)
    write("turn", "builtins", b"get lamp\nlook lamp\ni\ninventory\ndrop all\nget all\n"
          b"jive on\nlook\njive off\nwait\n\ninfo\nthe a\nlook, info, wait\nquit\nn\n")
    write("turn", "debug", b"bdccr\n28\nbdbttr\nbram\nbdgitu\nkey\ni\nbddcr\nbddgp\nbdccr\n"
          b"nowhere\n")
    write("turn", "save-restore", b"get lamp\nsave\nseed\nn\nrestore\nseed\ni\nsave\n\n"
          b"restore\nnothing\nsave\nnofolder/game\nsave\n27\n")


def restore(kadrune):
    """Save sets the engine writes, taken apart into the restore target's
    sections (the four images uncomplemented)."""
    plays = {"start": b"save\nseed\n",
             "played": b"n\nget all\ns\ne\nopen\nwait\nsave\nseed\n"}
    for label, play in plays.items():
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run([kadrune, "--data", os.path.join(os.path.dirname(kadrune), "worlds",
                                                            "sample")],
                           input=play, cwd=folder, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True)
            parts = []
            for ext in [".USR", ".ITM", ".TCH", ".PZL"]:
                with open(os.path.join(folder, "SEED" + ext), "rb") as f:
                    parts.append(bytes(255 - b for b in f.read()))
            with open(os.path.join(folder, "SEED.DAT"), "rb") as f:
                parts.append(f.read())
        after = b"i\nlook\nn\ns\ne\nw\ninfo\nsave\nagain\nrestore\nagain\n"
        for mode in (0, 1):
            write("restore", f"{label}-{mode}", bytes([mode]) + SEPARATOR.join(parts + [after]))
    write("restore", "missing-counts", b"\x01" + SEPARATOR.join([b"", b"", b"", b"", b"~",
                                                                  b"look\n"]))


def jive():
    texts = [b"The key turns and the door swings open.\n", b"Hello there, you fool",
             b"What is that? I am going to the store to get some food.",
             b"Two cart tracks cross under a leaning signpost.\n", b"a", b""]
    for line in SAMPLE["27.DAT"].split(b"\n") + EVERY_CODE["27.DAT"].split(b"\n"):
        if line.startswith(b"*PRI "):
            texts.append(line[5:].strip(b'"'))
    for i, text in enumerate(texts):
        write("jive", f"text-{i:02}", text)


def game():
    order = ["Total.DAT", "Init.DAT", "Puzzle.DAT", "Item.DAT", "Person.DAT", "General.DAT",
             "Trash.DAT", "GP.DAT", "Color.DAT", "27.DAT", "28.DAT", "29.DAT", "PAGE"]
    for label, files, play in [("sample", SAMPLE, SAMPLE_PLAY),
                               ("every_code", EVERY_CODE, EVERY_CODE_PLAY),
                               ("items", ITEMS, b"get all\ni\ndrop lamp\nget lamp\nlook lamp\n"),
                               ("spine", SPINE, b"\n\nwait\ngrab it\n")]:
        parts = []
        for name in order:
            if name == "Color.DAT":
                parts.append(COLORS if label == "sample" else b"~")
            elif name == "PAGE":
                parts.append(files.get("sign.txt", b"~"))
            else:
                parts.append(files.get(name, b"~"))
        write("game", label, SEPARATOR.join(parts + [play]))


def command_line():
    lines = [[b"--data", b"worlds/sample"], [b"--help"], [b"-V"], [b"--", b"-secret"],
             [b"--data=here", b"phrase"], [b"--save-dir", b"saves", b"--data", b"x"],
             [b"--save-dir=saves"], [b"one", b"two"], [b"--data"], [b"--bogus\x1b[31m"],
             [b"ABCDEFGHIJKLMNOPQRSTUVWX", b"0x4B1D"]]
    for i, words in enumerate(lines):
        write("command_line", f"args-{i:02}", b"\0".join(words))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if os.path.isdir(CORPUS):
        shutil.rmtree(CORPUS)
    data_files()
    rules()
    actions()
    turn()
    restore(os.path.abspath(sys.argv[1]))
    jive()
    game()
    command_line()


if __name__ == "__main__":
    main()
