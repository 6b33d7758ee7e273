#!/usr/bin/env python3
"""Checks how the folders of the plug-in and of the host include each other.

A folder is a first-level folder of plugin/ or host/ (files directly in host/, such as
host.h, form the folder "host/"). Plug-in files include "<folder>/<file>.h" relative to
plugin/, host files "host/<folder>/<file>.h". LAYER_ORDER below is the one place that says
in which order each layer's folders stand, from the bottom up. The check fails

  - when a folder includes another that includes it back, directly or around a loop of any
    length (each loop is printed, with an include that makes each of its steps),
  - when a folder includes one that does not stand below it in LAYER_ORDER, or a folder
    with sources is missing from LAYER_ORDER (or LAYER_ORDER names one that is not there),
  - when an include in plugin/, host/, app/ or sdk/ climbs out of a folder with "../".

  scripts/check-layers.py [--root DIR] [--allow-cycles] [--print-order]

--allow-cycles prints the loops and the includes against the order but does not fail on them
(the "../" includes and a folder missing from the order still fail). --print-order prints LAYER_ORDER, a layer a line and its levels separated by
" < ", and checks nothing.
Exit status: 0 clean, 1 a loop, a folder out of order or a "../" include, 2 bad usage.
"""

import argparse
import collections
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inl")
LAYERS = ("plugin", "host")  # the layers whose folders must not include each other in a loop

# Each layer's folders from the bottom up: a folder may include only folders of the levels
# before its own. Folders of one level are peers that include none of each other. "" is
# the files directly in the layer's folder (host/host.h).
LAYER_ORDER = {
    "plugin": [["base"], ["cache"], ["gradient"], ["channels"], ["plane"],
               ["render", "persistence", "panel"], ["module"]],
    "host": [["scene", "files"], ["core", "film", "json"], ["pictures", "states"],
             ["animation"], ["textures"], ["environment", "panel"], ["trace"], ["services"],
             [""], ["scene_file"], ["settings"], ["loader"], ["render"], ["preview"]],
}
CLIMB_CHECKED = ("plugin", "host", "app", "sdk")  # where no include may climb with ../
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def source_files(root, top):
    """Yields (relative path, absolute path) of the sources under root/top, sorted."""
    base = os.path.join(root, top)
    for folder, dirs, files in os.walk(base):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, root), path


def includes(path):
    """Yields (line number, quoted name, line text) of the file's #include lines."""
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(2), line.strip()


def folder_of(layer, relative):
    """The folder node of a file of the layer: "host/render", or "host/" for host/host.h."""
    parts = relative.split("/")
    return f"{layer}/{parts[1]}" if len(parts) > 2 else f"{layer}/"


def included_folder(root, layer, name):
    """The folder node an include names, or None when it names nothing of the layer."""
    parts = name.split("/")
    if layer == "host":
        if len(parts) < 2 or parts[0] != "host":
            return None
        parts = parts[1:]
    if len(parts) == 1:
        # A file directly in the layer's folder (host/host.h); a bare name in the plug-in is
        # an interface header or a file beside the includer, not another folder.
        if layer == "host" and os.path.isfile(os.path.join(root, layer, parts[0])):
            return f"{layer}/"
        return None
    if os.path.isdir(os.path.join(root, layer, parts[0])):
        return f"{layer}/{parts[0]}"
    return None


def climbing_includes(root):
    """Every include in the checked folders that names a "..": (where, line text)."""
    found = []
    for top in CLIMB_CHECKED:
        for relative, path in source_files(root, top):
            for number, name, text in includes(path):
                if ".." in name.split("/"):
                    found.append((f"{relative}:{number}", text))
    return found


def folder_graph(root, layer):
    """Edges between the layer's folders: {from: {to: example include}}."""
    edges = collections.defaultdict(dict)
    for relative, path in source_files(root, layer):
        source = folder_of(layer, relative)
        for number, name, text in includes(path):
            target = included_folder(root, layer, name)
            if target and target != source and target not in edges[source]:
                edges[source][target] = f"{relative}:{number}: {text}"
    return edges


def strongly_connected(edges):
    """The graph's strongly connected components of more than one folder (Tarjan)."""
    nodes = sorted(set(edges) | {t for targets in edges.values() for t in targets})
    index, low, stack, on_stack, components = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for target in sorted(edges.get(node, {})):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                components.append(sorted(component))

    sys.setrecursionlimit(max(1000, 4 * len(nodes) + 100))
    for node in nodes:
        if node not in index:
            visit(node)
    return components


def shortest_path(edges, start, goal, within):
    """The shortest list of folders from start to goal inside `within` (breadth first)."""
    previous = {start: None}
    queue = collections.deque([start])
    while queue:
        node = queue.popleft()
        if node == goal:
            path = []
            while node is not None:
                path.append(node)
                node = previous[node]
            return path[::-1]
        for target in sorted(edges.get(node, {})):
            if target in within and target not in previous:
                previous[target] = node
                queue.append(target)
    return None


def loops(edges, component):
    """Loops that together take every step between the component's folders, shortest first."""
    members = set(component)
    steps = [(a, b) for a in component for b in sorted(edges.get(a, {})) if b in members]
    covered, found = set(), []
    for a, b in steps:
        if (a, b) in covered:
            continue
        loop = [a] + shortest_path(edges, b, a, members)
        covered.update(zip(loop, loop[1:]))
        first = loop.index(min(loop[:-1]))  # printed from its first folder by name
        found.append(loop[first:-1] + loop[:first + 1])
    return sorted(found, key=lambda loop: (len(loop), loop))


def node_name(layer, folder):
    """The folder node of a LAYER_ORDER entry: "host/render", or "host/" for ""."""
    return f"{layer}/{folder}" if folder else f"{layer}/"


def source_folders(root, layer):
    """The folder nodes of the layer that hold sources, "host/" among them when it does."""
    return {folder_of(layer, relative) for relative, _ in source_files(root, layer)}


def order_faults(root, layer, edges, order):
    """What breaks the layer's declared order: (folders missing from it or named but not
    there, includes of folders that do not stand below the includer)."""
    level = {node_name(layer, f): i for i, folders in enumerate(order) for f in folders}
    present = source_folders(root, layer)
    missing = [f"{node} is not in LAYER_ORDER" for node in sorted(present - set(level))]
    missing += [f"LAYER_ORDER names {node}, which holds no sources"
                for node in sorted(set(level) - present)]
    against = []
    for source in sorted(edges):
        for target, example in sorted(edges[source].items()):
            if source in level and target in level and level[target] >= level[source]:
                where = "beside" if level[target] == level[source] else "above"
                against.append(f"{source} includes {target}, which stands {where} it: {example}")
    return missing, against


def main(arguments=None):
    parser = argparse.ArgumentParser(
        description="Fails on include loops between folders and on includes that climb with ../")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."),
                        help="the repository's root (default: this script's repository)")
    parser.add_argument("--allow-cycles", action="store_true",
                        help="print include loops between folders without failing on them")
    parser.add_argument("--print-order", action="store_true",
                        help="print each layer's folders from the bottom up and check nothing")
    options = parser.parse_args(arguments)
    if options.print_order:
        for layer in LAYERS:
            levels = [", ".join(f + "/" if f else "(files in the folder itself)" for f in level)
                      for level in LAYER_ORDER[layer]]
            print(f"{layer}: {' < '.join(levels)}")
        return 0
    root = os.path.abspath(options.root)
    for layer in CLIMB_CHECKED:
        if not os.path.isdir(os.path.join(root, layer)):
            print(f"check-layers: {root} has no {layer}/ folder", file=sys.stderr)
            return 2

    failed = False
    climbing = climbing_includes(root)
    for where, text in climbing:
        print(f"check-layers: include climbs with '..': {where}: {text}")
    failed |= bool(climbing)

    loop_count = 0
    for layer in LAYERS:
        edges = folder_graph(root, layer)
        missing, against = order_faults(root, layer, edges, LAYER_ORDER.get(layer, []))
        for fault in missing + against:
            print(f"check-layers: out of order: {fault}")
        failed |= bool(missing) or (bool(against) and not options.allow_cycles)
        for component in strongly_connected(edges):
            print(f"check-layers: folders that include each other: {', '.join(component)}")
            for loop in loops(edges, component):
                loop_count += 1
                print(f"  loop: {' -> '.join(loop)}")
                for a, b in zip(loop, loop[1:]):
                    print(f"    {a} -> {b}: {edges[a][b]}")
    if loop_count:
        if options.allow_cycles:
            print(f"check-layers: {loop_count} include loops (allowed for now: --allow-cycles)")
        else:
            failed = True
    if failed:
        print("check-layers: FAILED", file=sys.stderr)
        return 1
    print("check-layers: the folders in their order, no include loops and no '..' includes"
          if not loop_count else "check-layers: the folders in their order, no '..' includes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
