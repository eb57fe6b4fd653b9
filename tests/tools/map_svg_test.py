"""The map kadrune-index draws, read as the XML it is: a node for every
room and an edge for every exit, each edge between two of the rooms (or
from the node of every room), and every link into the page beside it.

    python3 map_svg_test.py INDEX_PROGRAM WORLD OUTDIR ROOMS EXITS

Exit code 77 (skipped) when Graphviz is not installed."""
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

SVG = '{http://www.w3.org/2000/svg}'
XLINK = '{http://www.w3.org/1999/xlink}'


def main():
    program, world, out, rooms, exits = sys.argv[1:6]
    run = subprocess.run([program, world, out], capture_output=True, text=True, check=False)
    if 'is not installed' in run.stderr:
        print('skipped: ' + run.stderr.strip())
        return 77
    if run.returncode != 0:
        print('FAILED: kadrune-index: ' + run.stderr)
        return 1
    root = ElementTree.parse(out + '/map.svg').getroot()
    groups = list(root.iter(SVG + 'g'))
    nodes = {g.get('id'): g for g in groups if 'node' in g.get('class', '').split()}
    edges = [g for g in groups if 'edge' in g.get('class', '').split()]
    room_ids = sorted(i for i in nodes if i.startswith('map-room-'))
    failures = []
    if len(room_ids) != int(rooms):
        failures.append(f'{len(room_ids)} rooms, expected {rooms}: {room_ids}')
    if len(edges) != int(exits):
        failures.append(f'{len(edges)} exits, expected {exits}')
    titles = {g.findtext(SVG + 'title') for g in nodes.values()}
    for edge in edges:
        ends = (edge.findtext(SVG + 'title') or '').split('->')
        if len(ends) != 2 or not all(end in titles for end in ends):
            failures.append('an exit between no rooms: ' + str(ends))
    for link in root.iter(SVG + 'a'):
        href = link.get(XLINK + 'href') or link.get('href') or ''
        if not href.startswith('index.html#'):
            failures.append('a link out of the page: ' + href)
    for failure in failures:
        print('FAILED: ' + failure)
    if not failures:
        print(f'{len(room_ids)} rooms, {len(edges)} exits')
    return 1 if failures else 0


sys.exit(main())
