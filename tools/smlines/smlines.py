#!/usr/bin/env python3
"""smlines: how much of each state machine is its handlers and how much is plumbing.

Usage: smlines.py [ROOT]   (ROOT: the source tree, this repository by default)

A machine is a class derived from Orb::StateMachine (or a reactor class whose name ends in "Sm"). Its files
are the header that declares it, the source of the same name, and every other non-test source of the folder
that defines one of its members (a split-out logic file); a header with several machines counts as one row.
Every code line of those files is counted once: blank and comment-only lines are not code.

A line is a handler line when it lies in the definition (signature to closing brace) of
- a function whose name begins with "handle" or "do" (in a header or a source), or
- a function defined in a source that is no constructor or destructor, not `inputs`, `orbParts` or `name`,
  and whose name does not end in "Is" or "Del" (those are accessors and mutators), or
- anything in an anonymous namespace of a source (the helpers and tables of the handlers).
Every other code line is plumbing: includes, namespaces, class heads, inputs, reactors, members, declarations,
constructors, accessors, factories.
"""

import os
import re
import statistics
import sys

FOLDERS = ["agent", "hosts", "session", "vlan", "vms", "vshield", "vxlan", "platform/cmdreq"]
MACHINE = re.compile(r"^class\s+(\w+)\s*:\s*public\s+Orb::(StateMachine|Reactor|HoldingReactor)<", re.M)
PLUMBING_NAMES = {"inputs", "orbParts", "name"}


def strip(text):
    """The text with comments and string and character literals blanked (lines and columns kept)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def scope_of(prefix):
    """What a '{' opens, from the text before it: ('namespace', name), ('class', name), ('function', name)
    or ('other', '')."""
    p = " ".join(prefix.split())
    if m := re.search(r"\bnamespace\s*([\w:]*)\s*$", p):
        return "namespace", m.group(1)
    if m := re.match(r"^(?:template\s*<.*>\s*)?(?:class|struct|union)\s+(\w+)", p):
        return "class", m.group(1)
    if re.match(r"^enum\b", p):
        return "other", ""
    head = p.split("(")[0] if "(" in p else ""
    if m := re.search(r"((?:\w+::)*~?\w+)\s*$", head):
        if m.group(1) not in ("if", "for", "while", "switch", "return", "catch") and not p.endswith("="):
            return "function", m.group(1)
    return "other", ""


def regions(text):
    """Per line: the outermost function definition it belongs to (name, class, start line) or None, and
    whether it is inside an anonymous namespace."""
    code = strip(text)
    lines = code.split("\n")
    owner = [None] * len(lines)
    anonymous = [False] * len(lines)
    stack = []  # (kind, name, start line)
    prefix, prefix_line, line = "", None, 0
    for ch in code:
        if ch == "\n":
            line += 1
            if prefix.strip() == "":
                prefix_line = None
            prefix += " "
            continue
        if ch == "{":
            kind, name = scope_of(prefix)
            in_function = any(k == "function" for k, _, _ in stack)
            start = prefix_line if prefix_line is not None else line
            if in_function:
                kind = "other"
            stack.append((kind, name, start))
            prefix, prefix_line = "", None
        elif ch == "}":
            if stack:
                kind, name, start = stack.pop()
                if kind == "function":
                    classes = [n for k, n, _ in stack if k == "class"]
                    for i in range(start, line + 1):
                        owner[i] = (name, classes[-1] if classes else "", start)
            prefix, prefix_line = "", None
        elif ch == ";" or (ch == ":" and prefix.strip() in ("public", "protected", "private")):
            prefix, prefix_line = "", None
        else:
            if not ch.isspace() and prefix_line is None:
                prefix_line = line
                if line < len(lines) and lines[line].lstrip().startswith("#"):
                    prefix_line = None
                    continue
            prefix += ch
        if any(k == "namespace" and n == "" for k, n, _ in stack):
            anonymous[line] = True
    return lines, owner, anonymous


def is_handler(func, source):
    name, cls, _ = func
    parts = name.split("::")
    base = parts[-1]
    if len(parts) > 1:
        cls = parts[-2]
    if base.startswith("handle") or re.match(r"do[A-Z]", base):
        return True
    if not source:
        return False
    if base.startswith("~") or base == cls or base in PLUMBING_NAMES or re.search(r"(Is|Del)$", base):
        return False
    return not re.match(r"on[A-Z]|orb[A-Z]", base)


def count_file(path):
    """(plumbing, handler) code lines of one file."""
    with open(path) as f:
        text = f.read()
    lines, owner, anonymous = regions(text)
    source = path.endswith(".cpp")
    plumbing = handler = 0
    for i, ln in enumerate(lines):
        s = ln.strip()
        if not s:
            continue
        func = owner[i]
        if (func and is_handler(func, source)) or (source and anonymous[i] and s not in ("namespace {", "}")):
            handler += 1
        else:
            plumbing += 1
    return plumbing, handler


def qualified_members(text):
    return set(re.findall(r"^[^\s/#].*?\b(\w+)::~?\w+\(", strip(text), re.M))


def machine_groups(root):
    """{group: [files]} for every header declaring a machine."""
    groups = {}
    for folder in FOLDERS:
        d = os.path.join(root, folder)
        names = sorted(os.listdir(d))
        sources = [n for n in names if n.endswith(".cpp") and not n.endswith("Test.cpp")]
        for h in (n for n in names if n.endswith(".h")):
            with open(os.path.join(d, h)) as f:
                found = [m for m, kind in MACHINE.findall(strip(f.read()))
                         if kind == "StateMachine" or m.endswith("Sm")]
            if not found:
                continue
            base = h[:-2]
            files = [os.path.join(folder, h)]
            for s in sources:
                with open(os.path.join(d, s)) as f:
                    owners = qualified_members(f.read())
                if s == base + ".cpp" or (owners & set(found) and not has_own_machine(d, s, names)):
                    files.append(os.path.join(folder, s))
            groups[os.path.join(folder, base)] = files
    return groups


def has_own_machine(d, source, names):
    """A source with a header of its own name that declares a machine belongs to that machine."""
    header = source[:-4] + ".h"
    if header not in names:
        return False
    with open(os.path.join(d, header)) as f:
        return bool(MACHINE.search(strip(f.read())))


def report(root):
    rows = []
    for group, files in sorted(machine_groups(root).items()):
        p = h = 0
        for f in files:
            fp, fh = count_file(os.path.join(root, f))
            p, h = p + fp, h + fh
        rows.append((group, len(files), p, h))
    out = [f"{'machine':44} {'files':>5} {'plumbing':>8} {'handlers':>8} {'share':>6}"]
    for group, n, p, h in rows:
        out.append(f"{group:44} {n:5} {p:8} {h:8} {100 * h / (p + h):5.0f}%")
    tp, th = sum(r[2] for r in rows), sum(r[3] for r in rows)
    median = statistics.median(100 * r[3] / (r[2] + r[3]) for r in rows)
    out.append(f"{'total':44} {sum(r[1] for r in rows):5} {tp:8} {th:8} {100 * th / (tp + th):5.0f}%")
    out.append(f"median handler share {median:.0f}%")
    return "\n".join(out)


if __name__ == "__main__":
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    print(report(root))
