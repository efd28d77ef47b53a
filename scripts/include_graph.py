#!/usr/bin/env python3
"""Prints which folder of src/ (and tools/levelbuilder/) includes which, from the #include lines.

    python3 scripts/include_graph.py [ROOT]

One line a pair of folders, with the number of include lines: `gallery -> ui (35)`. An include
is placed by its path (`content/Zip.h` is content, `levelbuilder/Level.h` is tools/levelbuilder);
a bare name (`"Level.h"`) is the including file's own folder.
"""
import collections
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


def folder(path):
    parts = path.split("/")
    if parts[0] == "levelbuilder":
        return "tools/levelbuilder"
    return "/".join(parts[:2]) if parts[0] == "paint" else parts[0]


edges = collections.Counter()
for top, prefix in (("src", ""), ("tools/levelbuilder", "levelbuilder/")):
    base = os.path.join(root, top)
    for d, _, files in os.walk(base):
        for f in files:
            if not f.endswith((".h", ".cpp")):
                continue
            path = os.path.join(d, f)
            own = folder(prefix + os.path.relpath(path, base).replace(os.sep, "/"))
            with open(path, encoding="utf-8", errors="replace") as text:
                for line in text:
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    to = folder(m.group(1)) if "/" in m.group(1) else own
                    if to != own:
                        edges[(own, to)] += 1
for (a, b), n in sorted(edges.items()):
    print(f"{a} -> {b} ({n})")
