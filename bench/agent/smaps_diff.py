#!/usr/bin/env python3
"""Resident memory of an agent by mapping, from smaps files kept with SMAPS_DIR.

    smaps_diff.py A.smaps            # largest mappings of one state
    smaps_diff.py A.smaps B.smaps    # what grew from state A to state B

Mappings of one file are summed; anonymous mappings are grouped by
permissions and size (thread stacks and malloc arenas show up as groups of
equal size), and the heap keeps its own name.
"""
import re
import sys
from collections import defaultdict

HEADER = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$")


def load(path):
    groups = defaultdict(lambda: [0, 0, 0])  # Rss KiB, Anonymous KiB, mappings
    name = None
    with open(path) as f:
        for line in f:
            m = HEADER.match(line)
            if m:
                size = (int(m.group(2), 16) - int(m.group(1), 16)) // 1024
                name = m.group(4) or f"[anon {m.group(3)} {size}K]"
                groups[name][2] += 1
            elif name and line.startswith("Rss:"):
                groups[name][0] += int(line.split()[1])
            elif name and line.startswith("Anonymous:"):
                groups[name][1] += int(line.split()[1])
    return groups


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    a = load(sys.argv[1])
    if len(sys.argv) == 2:
        print(f"Rss {sum(v[0] for v in a.values())} KiB, anonymous {sum(v[1] for v in a.values())} KiB")
        print(f"{'Rss_KiB':>8} {'anon_KiB':>8} {'maps':>5}  mapping")
        for name, (rss, anon, n) in sorted(a.items(), key=lambda kv: -kv[1][0])[:30]:
            print(f"{rss:8d} {anon:8d} {n:5d}  {name}")
        return
    b = load(sys.argv[2])
    rows = [(name, a[name][0] if name in a else 0, b[name][0] if name in b else 0,
             a[name][2] if name in a else 0, b[name][2] if name in b else 0) for name in set(a) | set(b)]
    print(f"Rss {sum(r[1] for r in rows)} -> {sum(r[2] for r in rows)} KiB")
    print(f"{'before':>8} {'after':>8} {'growth':>8} {'maps':>11}  mapping")
    for name, before, after, n0, n1 in sorted(rows, key=lambda r: r[1] - r[2])[:30]:
        if after != before:
            print(f"{before:8d} {after:8d} {after - before:+8d} {n0:5d}->{n1:<5d}  {name}")


if __name__ == "__main__":
    main()
