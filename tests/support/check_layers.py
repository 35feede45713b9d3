#!/usr/bin/env python3
"""Checks the source tree's layering: a file includes only its own folder's headers and those
of folders below it, and no chain of includes between units (a header and its source taken
as one) comes back to where it started.

Usage: check_layers.py SOURCE_DIR. Prints each breach and exits 1 if there is any."""
import pathlib
import re
import sys

# Lowest first: each folder may include its own headers and those of the folders before it.
LAYERS = ["platform", "model", "texts", "rewrite", "report", "preview", "cli"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def main(root: pathlib.Path) -> int:
    rank = {name: index for index, name in enumerate(LAYERS)}
    graph = {}
    breaches = []
    for folder in LAYERS:
        for source in sorted((root / folder).glob("*.[ch]*")):
            name = source.relative_to(root).as_posix()
            targets = INCLUDE.findall(source.read_text(encoding="utf-8"))
            graph[name] = [t for t in targets if t.split("/")[0] in rank]
            for target in targets:
                top = target.split("/")[0]
                if top not in rank:
                    breaches.append(f"{name}: includes {target}, which is in no layer")
                elif rank[top] > rank[folder]:
                    breaches.append(f"{name}: includes {target} from the higher layer {top}/")
    # A header and its source are one unit: a cycle through the units is a cycle, even where
    # no chain of files comes back to where it started.
    def unit(name):
        return name.rsplit(".", 1)[0]

    units = {}
    for name, targets in graph.items():
        units.setdefault(unit(name), set()).update(unit(t) for t in targets if unit(t) != unit(name))
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for target in sorted(units.get(node, ())):
            if state.get(target) == "open":
                breaches.append("include cycle: " + " -> ".join(trail[trail.index(target):] + [target]))
            elif target not in state:
                visit(target, trail + [target])
        state[node] = "done"

    for node in sorted(units):
        if node not in state:
            visit(node, [node])
    for breach in breaches:
        print(breach)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
