#!/usr/bin/env python3
"""Checks the layers the tree promises.

- No file under Classes/ledger/ includes a screen header (Platform/ui, Platform/web, Classes/screens),
  and nothing under Platform/ includes Classes/.
- No include circle among the classes of Classes/ledger/: a class (its .h and .cpp) that includes a
  header of another class depends on it; every circle of such dependencies is listed, and any fails.

Prints what it finds and exits 1 when either check fails.
"""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SCREEN_HEADERS = ("Platform/ui/", "Platform/web/", "Classes/screens/")


def sources(folder):
    for base, _, names in os.walk(os.path.join(ROOT, folder)):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                yield os.path.relpath(os.path.join(base, name), ROOT)


def includes(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        text = f.read()
    folder = os.path.dirname(path)
    for name in INCLUDE.findall(text):
        local = os.path.normpath(os.path.join(folder, name))
        yield local if os.path.exists(os.path.join(ROOT, local)) else name


def layer_faults():
    faults = []
    for path in sources("Classes/ledger"):
        faults += [f"{path} includes the screen header {h}" for h in includes(path) if h.startswith(SCREEN_HEADERS)]
    for path in sources("Platform"):
        faults += [f"{path} includes {h} of the app" for h in includes(path) if h.startswith("Classes/")]
    return faults


def class_of(path):
    return os.path.splitext(path)[0]


def ledger_graph():
    graph = {}
    for path in sources("Classes/ledger"):
        node = class_of(path)
        graph.setdefault(node, set())
        for h in includes(path):
            if h.startswith("Classes/ledger/") and class_of(h) != node:
                graph[node].add(class_of(h))
    return graph


def circles(graph):
    """Tarjan's strongly connected components with more than one class, iteratively."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, edges = work[-1]
            advanced = False
            for nxt in edges:
                if nxt not in graph:
                    continue
                if nxt not in index:
                    index[nxt] = low[nxt] = counter
                    counter += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(graph[nxt]))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def main():
    failed = False
    for fault in layer_faults():
        print(fault)
        failed = True
    graph = ledger_graph()
    for component in circles(graph):
        failed = True
        print(f"Include circle among {len(component)} ledger classes:")
        members = set(component)
        for node in component:
            inside = sorted(n for n in graph[node] if n in members)
            print(f"  {node} -> {', '.join(os.path.basename(n) for n in inside)}")
    if not failed:
        print(f"Layers hold: {len(graph)} ledger classes, no screen header, no include circle")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
