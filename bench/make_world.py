#!/usr/bin/env python3
"""Writes a generated world at the engine's full capacity, as plain text, and
a walkthrough for it.

    make_world.py OUT_DIR [--commands N] [--walkthrough FILE]

The world (the Fen Marches, a grid of 20 by 10 rooms) fills every table:
200 room files of 400 lines, a GP.DAT of 400 lines, every script line 87
characters long, 70 items, 50 persons with 15 stops each, 100 puzzle flags,
100 synonyms, 45 noise words and the four display strings. The walkthrough tours the grid room by room,
turning back into the room it has just left now and then, and in every room
looks, takes and drops what lies there, waits, and makes the room's own rules
fire; it moves in a fifth of its commands, as a player does. Scramble the folder with `kadrune-pack --dir`.
Everything is generated from a fixed seed: two runs write the same bytes.
"""

import argparse
import os
import random

COLUMNS, ROWS = 20, 10
ROOMS = COLUMNS * ROWS
FIRST_ROOM = 27
SCRIPT_LINES = 400
LINE_WIDTH = 87

ADJECTIVES = [
    "reed", "salt", "peat", "willow", "heron", "mossy", "sunken", "tarred", "grey", "amber",
    "quiet", "flooded", "low", "windy", "crooked", "hollow", "misty", "sedge", "copper", "ashen",
]
PLACES = [
    "causeway", "landing", "sluice", "bank", "meadow", "islet", "ferry", "dyke", "weir", "mere",
]
# Item and person names hold no action code (MOR, DIE, SET, ...), since the
# action lines that name them are searched for codes from end to end.
ITEM_NOUNS = [
    "LANTERN", "OAR", "NET", "BASKET", "ROPE", "KETTLE", "LADLE", "FLUTE", "BUCKET", "SPADE",
    "HOOK", "CANDLE", "BOWL", "COMB", "SATCHEL", "TALLY", "WHISTLE", "MUG", "LOCKET", "BELL",
    "TWINE", "PADDLE", "FLASK", "SICKLE", "HAMMER", "POUCH", "TROWEL", "SPOON", "BRUSH", "CLOAK",
    "MALLET", "JUG", "PLANK", "RUSHMAT", "KNAPSACK",
]
ITEM_KINDS = ["OLD", "NEW"]
PERSON_NAMES = [
    "ALBAN", "BRYONY", "CORWEN", "DAGNY", "EAMON", "FENNA", "GARTH", "HOLLY", "IVO", "JUNO",
    "KESTREL", "LORN", "MABYN", "NOLL", "OONA", "PERRIN", "QUILLA", "ROWAN", "SABLE", "TAMSIN",
    "ULLA", "VANCE", "WYNN", "YSOLT", "ZENNOR", "ARLO", "BEATHA", "COLM", "DWYN", "ELSPETH",
    "FINNIAN", "GWYN", "HARLOW", "ISOLT", "JORY", "KENNA", "LOWEN", "MORWEN", "NESSA", "OSWIN",
    "PEDRAN", "RUAN", "SENARA", "TREVA", "UTHNO", "VEAN", "WENNA", "YESTIN", "ZAWN", "ANKOU",
]
VERBS = [
    "PROD", "SNIFF", "KNOCK", "WAVE", "HUM", "POLISH", "TAP", "SHAKE", "RUB", "TWIST", "PRESS",
    "LIFT", "SWEEP", "HAIL", "BLOW", "TOUCH", "STROKE", "RAP", "CLAP", "WHIRL", "PUNT", "SCOUR",
    "SOUND", "TUG",
]
NOUNS = [
    "POST", "STONE", "GATE", "REEDS", "SLAB", "PILE", "FENCE", "DOOR", "CAIRN", "STUMP", "SHUTTER",
    "BOARD", "HATCH", "CHAIN", "WHEEL", "BEAM", "PAIL", "VANE", "SACK", "CRATE",
]
SENTENCES = [
    "Water stands in the ruts and the reeds lean all one way, as if listening.",
    "A heron lifts from the shallows and settles again a little further off.",
    "The boards underfoot are soft with age and smell of tar and river mud.",
    "Far off a bell tolls from some drowned chapel that nobody has ever found.",
    "Mist curls along the ditches and beads every stem of grass with water.",
    "An old rope is tied to a post here, its far end lost in the brown water.",
    "Eels stir the silt below the bank; a frog gives one croak and is still.",
    "The wind brings the smell of peat smoke from a hearth you cannot see.",
]


def pad(text):
    """The line padded with spaces to the full script width."""
    if len(text) > LINE_WIDTH:
        raise ValueError("line too long: " + text)
    return text + " " * (LINE_WIDTH - len(text))


def condition_line(comment, conditions):
    """A condition line of the full width: a comment, then the conditions
    at the line's end."""
    room = LINE_WIDTH - len(conditions) - 1
    return comment[:room].ljust(room) + " " + conditions


def room_name(room):
    a = ADJECTIVES[room % len(ADJECTIVES)]
    p = PLACES[(room // len(ADJECTIVES) + room) % len(PLACES)]
    return f"The {a.capitalize()} {p.capitalize()}"


def neighbours(room):
    row, column = divmod(room - 1, COLUMNS)
    exits = {}
    if row > 0:
        exits["NORTH"] = room - COLUMNS
    if row < ROWS - 1:
        exits["SOUTH"] = room + COLUMNS
    if column < COLUMNS - 1:
        exits["EAST"] = room + 1
    if column > 0:
        exits["WEST"] = room - 1
    return exits


def item_names():
    names = []
    for kind in ITEM_KINDS:
        for noun in ITEM_NOUNS:
            names.append(noun if kind == "OLD" else noun[:11] + "TWO")
    return names[:70]


def flag_name(room):
    return f"LEVER{room % 100:02d}"


def room_feature(room):
    """The verb and noun that make the room's own rules fire."""
    return VERBS[room % len(VERBS)], NOUNS[(room * 7) % len(NOUNS)]


def prose(rng):
    return rng.choice(SENTENCES)[: LINE_WIDTH - 8]


def room_script(room, items_here, rng):
    lines = []
    add = lambda text: lines.append(pad(text))
    name = room_name(room)
    add(f"Room {room} of the Fen Marches - {name.lower()}, its rules and its replies")
    add("?ALT")
    add("*INIT")
    add(".")
    add('?OWL ""')
    add(f'*SCR "{name}"')
    add(".")
    add('?OWL "LOOK"')
    add(f'*PRI "{name}, deep in the Fen Marches."')
    add(f'*PRI "{prose(rng)}"')
    add("*DRI")
    add(".")
    for word, target in sorted(neighbours(room).items()):
        add(f'?OWL "{word}"')
        add(f"*UUL {target}")
        add(".")
    verb, noun = room_feature(room)
    flag = flag_name(room)
    add(f'?CPI "{verb} {noun}"?TPS {flag} 0')
    add(f'*PRI "You {verb.lower()} the {noun.lower()}; somewhere below, a sluice gate grinds open."')
    add(f"*SET {flag} 1")
    add("*INP 1")
    add(".")
    add(f'?CPI "{verb} {noun}"?TPS {flag} 1?NOT')
    add(f'*PRI "You {verb.lower()} the {noun.lower()} again, and the sluice gate closes with a sigh."')
    add(f"*SET {flag} 0")
    add(".")
    for item in items_here:
        add(f'?CPI "RUB {item}"?TIL {item} ROOM')
        add(f'*PRI "The {item.lower()} comes up bright where you rub it, then dulls again."')
        add(".")
    add('?CPI "LISTEN"?NOT')
    add(f'*PRI "{prose(rng)}"')
    add(".")
    add(f"?ETH {room % 24}?LTM 10?TUL {room}")
    add('*PRI "A gust sets every reed hissing at once, and then the marsh is still again."')
    add(".")
    # Rules for words the walkthrough never types, to the table's capacity;
    # each one fails on its first condition, as most rules of a room do.
    n = 0
    while len(lines) < SCRIPT_LINES - 5:
        verb = VERBS[(room + n) % len(VERBS)]
        noun = NOUNS[(room * 3 + n * 5) % len(NOUNS)]
        n += 1
        kind = n % 4
        if kind == 0:
            add(condition_line(f'Rule {n} of room {room} - to {verb.lower()} the {noun.lower()} with the flag up', f'?CPI "{verb} {noun} {n}"?TPS {flag} 1'))
        elif kind == 1:
            add(condition_line(f'Rule {n} of room {room} - only when the weather turns', f'?CPI "{verb} {noun} {n}"?GTH 20'))
        elif kind == 2:
            add(condition_line(f'Rule {n} - a reply for the curious', f'?OWL "{verb} {n}"'))
        else:
            add(condition_line(f'Rule {n} of room {room} - when nobody is about', f'?CPI "{noun} {verb} {n}"?NOT'))
        add(f'*PRI "{prose(rng)}"')
        add(f'*PRI "{prose(rng)}"')
        add(".")
    while len(lines) < SCRIPT_LINES:
        add(f"End of the rules of room {room}. Nothing below this line is read as a rule.")
    return lines


def general_script(rng):
    lines = []
    add = lambda text: lines.append(pad(text))
    add("Rules that hold in every room of the Fen Marches; each room's first rule resets them")
    add('?OWL "TIME"?ALT')
    add(".")
    add('?CPI "SCORE"')
    add("*INFO")
    add(".")
    add('?CPI "SING"?NOT')
    add('*PRI "You sing a verse of the ferryman\'s song; the reeds do not join in."')
    add(".")
    add("?ETH 12?ETM 0")
    add('*PRI "Somewhere a noon bell rings across the water."')
    add(".")
    n = 0
    while len(lines) < SCRIPT_LINES - 9:
        verb = VERBS[n % len(VERBS)]
        noun = NOUNS[(n * 3) % len(NOUNS)]
        n += 1
        kind = n % 3
        if kind == 0:
            add(condition_line(f'General rule {n} - the word alone, anywhere in the marshes', f'?OWL "{verb} {n}"'))
        elif kind == 1:
            add(condition_line(f'General rule {n} - with the lever of room {n % 100} up', f'?CPI "{noun} {n}"?TPS LEVER{n % 100:02d} 1'))
        else:
            add(condition_line(f'General rule {n} - after dark only', f'?CPI "{verb} {noun} {n}"?GTH 21'))
        add(f'*PRI "{prose(rng)}"')
        add(".")
    add("?NOT")
    add('*PRI "Nothing happens. The marsh keeps its own counsel."')
    add(".")
    while len(lines) < SCRIPT_LINES:
        add("End of the general rules. Nothing below this line is read as a rule.")
    return lines


def tour():
    """Rooms in the order the walkthrough visits them: the grid row by row,
    east along one row and west along the next, then back the same way, a
    closed path that starts and ends at the first room."""
    order = []
    for row in range(ROWS):
        columns = range(COLUMNS) if row % 2 == 0 else reversed(range(COLUMNS))
        order.extend(row * COLUMNS + c + 1 for c in columns)
    start = order.index(FIRST_ROOM)
    forward = order[start:] + order[:start]
    return forward


def direction(a, b):
    for word, target in neighbours(a).items():
        if target == b:
            return word
    return None


def path(a, b):
    """Moves from a to b along the grid: rows first, then columns."""
    moves = []
    while a != b:
        ar, ac = divmod(a - 1, COLUMNS)
        br, bc = divmod(b - 1, COLUMNS)
        if ar != br:
            nxt = a + COLUMNS if br > ar else a - COLUMNS
        else:
            nxt = a + 1 if bc > ac else a - 1
        moves.append(direction(a, nxt))
        a = nxt
    return moves


# A player moves in about a fifth of the commands: four commands in each room
# it comes to, then a move. A player also turns back now and then: after
# every third step onward the walkthrough steps back into the room it has
# just left and on again, so that two moves in five bring back a room left a
# move ago.
COMMANDS_PER_VISIT = 4
STEPS_BEFORE_TURNING_BACK = 3


def route():
    """The rooms in the order the walkthrough comes to them: the tour, with
    a step back and on again after every third step onward."""
    rooms = tour()
    order, i = [rooms[0]], 0
    while True:
        for _ in range(STEPS_BEFORE_TURNING_BACK):
            i += 1
            order.append(rooms[i % len(rooms)])
            yield order[-2], order[-1]
        yield order[-1], order[-2]
        yield order[-2], order[-1]


def visit_commands(room, visit, items_at):
    """The four commands of the visit-th visit to the room: looks, takes and
    drops what lies there, waits and makes the room's rules fire."""
    verb, noun = room_feature(room)
    groups = [["LOOK", f"{verb} {noun}", "LISTEN", "X"],
              ["LOOK", "WAIT", f"{verb} {noun}", "INVENTORY"]]
    for item in items_at.get(room, [])[:1]:
        groups.insert(0, ["LOOK", f"TAKE {item}", f"DROP {item}", f"RUB {item}"])
    return groups[visit % len(groups)]


def walkthrough(count, items_at):
    commands = []
    visits = {}
    for room, nxt in route():
        if len(commands) >= count:
            break
        visit = visits.get(room, 0)
        visits[room] = visit + 1
        commands.extend(visit_commands(room, visit, items_at)[:COMMANDS_PER_VISIT])
        commands.extend(path(room, nxt))
    return commands[:count]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--commands", type=int, default=100000)
    parser.add_argument("--walkthrough")
    args = parser.parse_args()
    rng = random.Random(1871)
    os.makedirs(args.out, exist_ok=True)

    def write(name, lines):
        with open(os.path.join(args.out, name), "w", newline="\n") as f:
            for line in lines:
                f.write(line + "\n")

    names = item_names()
    rooms_with_items = tour()[::3]
    items_at = {}
    item_lines = []
    for n, name in enumerate(names):
        room = rooms_with_items[n % len(rooms_with_items)]
        items_at.setdefault(room, []).append(name)
        item_lines.append(f'{name} "A {name.lower()} from the fen, worn smooth by use and weather." OK {1 + n % 9} {room}')

    for room in range(1, ROOMS + 1):
        write(f"{room}.DAT", room_script(room, items_at.get(room, []), rng))
    write("GP.DAT", general_script(rng))
    write("Total.DAT", [str(ROOMS)])
    # The four display strings: the header line, prompts and markers, typed
    # text, ordinary text, as terminal colour sequences.
    write("Color.DAT", ["\x1b[1;36m", "\x1b[1;33m", "\x1b[0;32m", "\x1b[0m"])
    write("Init.DAT", ["*UUS ALIVE", '*SCR "The Tarred Landing"',
                       '*PRI "The Fen Marches - a generated world for measuring the engine."'])
    write("Item.DAT", item_lines)
    person_lines = []
    for n, name in enumerate(PERSON_NAMES):
        stops = []
        for s in range(15):
            hour = (n + s) % 24
            minute = (s * 4 + n) % 60
            room = "RAND" if (n + s) % 5 == 0 else str(1 + (n * 17 + s * 31) % ROOMS)
            stops.append(f"{hour}:{minute}:{room}")
        person_lines.append(f'{name} "{name.capitalize()} of the fen" ALIVE 15 *' + " ".join(stops) + " ")
    write("Person.DAT", person_lines)
    write("Puzzle.DAT", [f"LEVER{n:02d}" for n in range(100)])
    synonyms = ["TAKE GET", "GRAB GET", "L LOOK", "EXAMINE LOOK", "X LOOK", "N NORTH", "S SOUTH",
                "E EAST", "W WEST", "Z WAIT", "Q QUIT", "INV INVENTORY"]
    k = 0
    while len(synonyms) < 100:
        synonyms.append(f"{VERBS[k % len(VERBS)][:4]}{k} {VERBS[(k + 1) % len(VERBS)]}")
        k += 1
    write("General.DAT", synonyms)
    noise = ["THE", "A", "AN", "AT", "TO", "PLEASE", "SOME", "WITH", "ON", "IN", "OF", "UP"]
    k = 0
    while len(noise) < 45:
        noise.append(f"UM{k}")
        k += 1
    write("Trash.DAT", noise)

    if args.walkthrough:
        with open(args.walkthrough, "w", newline="\n") as f:
            for command in walkthrough(args.commands, items_at):
                f.write(command + "\n")


if __name__ == "__main__":
    main()
