#!/usr/bin/env python3
"""Fails on an include that runs against the layers of docs/architecture.md.

Usage: scripts/layer-check.py [TREEISH]  (the work tree when none is given; a commit, e.g. main, otherwise).
Reads every tracked *.h, *.cpp and *.schema; prints each wrong-way include as FILE:LINE: INCLUDE.
"""

import re
import subprocess
import sys

# From the top, as docs/architecture.md lists them; folders of one rank do not include each other.
LAYERS = [
    ["tests", "bench"],
    ["daemon", "client"],
    ["agent"],
    ["session"],
    ["cli"],
    ["hosts"],
    ["vms"],
    ["vxlan"],
    ["vlan", "vshield"],
    ["common"],
    ["platform/status"],
    ["platform/vmwarevi"],
    ["platform/switch"],
    ["platform/agentfw", "platform/cmdreq"],
    ["platform/ledger"],
    ["platform/orb"],
]
RANK = {folder: -i for i, line in enumerate(LAYERS) for folder in line}
# The session tree's children reach up to their back pointer's type; their tests may build the owner too.
UP = {
    "session/GuestWatchSessSm.h": {"cli", "hosts", "vms", "vxlan"},
    "hosts/EsxSm.h": {"vxlan"},
    "vms/PortGroupSm.h": {"vxlan"},
}
UP_IN_TESTS = {
    "session/SessionTestInputs.h": {"cli", "hosts", "vms", "vxlan"},
    "vms/PortGroupTestSupport.h": {"vxlan"},
}
INCLUDE = re.compile(r'^\s*#?include\s+"([^"]+)"')


def folder(path):
    parts = path.split("/")
    return "/".join(parts[:2]) if parts[0] == "platform" else parts[0]


def wrong_way(path, target):
    source, dest = folder(path), folder(target)
    if source == dest or dest not in RANK:
        return False
    if source not in RANK:
        return True
    test = "Test" in path.rsplit("/", 1)[-1]
    if dest == "tests":  # fixtures of the tests and the benchmarks
        return not (test or source == "bench")
    if source in UP.get(target, ()) or (test and source in UP_IN_TESTS.get(target, ())):
        return False
    return RANK[dest] >= RANK[source]


def main():
    tree = sys.argv[1] if len(sys.argv) > 1 else None
    git = ["git", "grep", "-n", "-E", r'^\s*#?include\s+"'] + ([tree] if tree else [])
    out = subprocess.run(git + ["--", "*.h", "*.cpp", "*.schema"], capture_output=True, text=True, check=True)
    found = 0
    for line in out.stdout.splitlines():
        if tree:
            line = line[len(tree) + 1:]
        path, number, text = line.split(":", 2)
        target = INCLUDE.match(text).group(1)
        if wrong_way(path, target):
            print(f"{path}:{number}: {target}")
            found += 1
    if found:
        print(f"layer-check: {found} include(s) against the layers of docs/architecture.md", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
