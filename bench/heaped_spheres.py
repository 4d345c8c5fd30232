#!/usr/bin/env python3
"""Writes an XML scene of N spheres of radius 0.5 heaped in one place, or in heaps of H spheres
4 m apart on a grid, over a fixed floor, for whole-process runs of vantri-browser that measure
what bodies placed inside each other cost (docs/benchmarks.md):

    python3 bench/heaped_spheres.py 1000 > /tmp/heap-1000.xml
    python3 bench/heaped_spheres.py 20000 400 > /tmp/heaps-20000.xml
    /usr/bin/time -v build/release/browser/vantri-browser --headless --time 2000 /tmp/heap-1000.xml

Such a scene passes the physics kit's limits on pairs and contacts in its first step: the
simulation stops and the player says so (docs/design.md, "Bodies inside each other")."""

import sys


def main():
    args = sys.argv[1:]
    if len(args) not in (1, 2) or not all(a.isdigit() and int(a) > 0 for a in args):
        sys.exit("usage: heaped_spheres.py N [H]  (the scene goes to stdout)")
    n = int(args[0])
    heap = int(args[1]) if len(args) == 2 else n
    out = sys.stdout
    out.write('<Scene id="world">\n  <GravityForce id="gravity"/>\n')
    out.write('  <Solid id="floor" fixed="1" position="0 -1 0"><VolPlan id="floorVol"/></Solid>\n')
    for i in range(n):
        h = i // heap
        out.write('  <Solid id="s%d" position="%g 0 %g"><VolSphere id="s%dv" radius="0.5"/></Solid>\n'
                  % (i, (h % 10) * 4.0, (h // 10) * 4.0, i))
    out.write('</Scene>\n')


if __name__ == "__main__":
    main()
