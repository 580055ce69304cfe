#!/usr/bin/env python3
"""Functions and files grown past what a reader holds at once.

Reports every product function longer than 150 lines (from its first
signature line to its closing brace) and every product file longer than
1,000 lines. With --check it fails on any beyond the allow-list, which may
only shrink: an entry that no longer occurs fails too, so it is deleted.

  tools/lengths.py                  report, longest first
  tools/lengths.py --check FILE     the CTest check against an allow-list
  tools/lengths.py --write-allow FILE
                                    write today's findings as the allow-list
  tools/lengths.py --prune FILE     delete the allow-list's lines that no
                                    longer occur (it never adds one)

Functions are found by the house layout: a definition starts at column 0
and its body closes with a "}" alone at column 0.
"""

import argparse
import os
import re
import sys
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from layers import (ROOT, product_files, prune_allow_list, read_allow_list, read_lines,  # noqa: E402
                    strip_comment_blocks)

MAX_FUNCTION_LINES = 150
MAX_FILE_LINES = 1000

NOT_A_FUNCTION = re.compile(r"^(#|//|\}|namespace\b|using\b|class\b|struct\b|enum\b|union\b|typedef\b|"
                            r"static_assert\b|extern\s+\"C\"|friend\b)")
NAME = re.compile(r"((?:[\w~]+::)*(?:operator\s*[^\s(]+|[\w~]+))\s*\(")


def functions(path):
    """(name, first line, line count) of each function defined at column 0."""
    lines = strip_comment_blocks(read_lines(path))
    found = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line or line[0].isspace() or NOT_A_FUNCTION.match(line):
            i += 1
            continue
        start, signature = i, ""
        while i < len(lines):
            text = lines[i].split("//", 1)[0].rstrip()
            signature += " " + text
            if text.endswith("{") or text.endswith(";") or text.endswith("}"):
                break
            i += 1
        opened = signature.rstrip().endswith("{")
        head = signature.split("(", 1)[0]
        if not opened or "=" in head:
            # A declaration, a one-line body or a table's initializer: skip to
            # its end at column 0 when it opened a block.
            if opened:
                while i < len(lines) and not lines[i].startswith("}"):
                    i += 1
            i += 1
            continue
        end = i + 1
        while end < len(lines) and lines[end] != "}":
            end += 1
        m = NAME.search(signature)
        if m:
            found.append((m.group(1).replace(" ", ""), start + 1, end - start + 1))
        i = end + 1
    return found


def findings():
    entries = []
    for path in sorted(product_files()):
        count = len(read_lines(path))
        if count > MAX_FILE_LINES:
            entries.append(("file", path, "", count))
        if path.endswith(".cpp"):
            for name, _, length in functions(path):
                if length > MAX_FUNCTION_LINES:
                    entries.append(("function", path, name, length))
    return entries


def key(entry):
    kind, path, name, _ = entry
    return f"{kind} {path} {name}".rstrip()


def report():
    entries = sorted(findings(), key=lambda e: (e[0], -e[3]))
    for kind, limit in (("function", MAX_FUNCTION_LINES), ("file", MAX_FILE_LINES)):
        chosen = [e for e in entries if e[0] == kind]
        print(f"{kind}s over {limit} lines: {len(chosen)}")
        for _, path, name, length in chosen:
            print(f"  {length:5d}  {path} {name}".rstrip())


def check(allow_path):
    allowed = read_allow_list(allow_path)
    seen = Counter(key(e) for e in findings())
    new = sorted((seen - allowed).elements())
    gone = sorted((allowed - seen).elements())
    for line in new:
        print(f"too long, and not in the allow-list: {line}")
    for line in gone:
        print(f"no longer too long: delete it from {os.path.relpath(allow_path, ROOT)}: {line}")
    if new or gone:
        print(f"functions may have {MAX_FUNCTION_LINES} lines, files {MAX_FILE_LINES}: split along their seams")
        return 1
    print(f"lengths hold ({sum(allowed.values())} allowed exceptions left)")
    return 0


def write_allow(path):
    entries = findings()
    with open(path, "w", encoding="utf-8") as f:
        f.write("# What is still too long (see tools/lengths.py). Only ever delete lines.\n")
        for line in sorted(key(e) for e in entries):
            f.write(line + "\n")
    print(f"wrote {len(entries)} lines to {path}")


def prune(path):
    prune_allow_list(path, Counter(key(e) for e in findings()))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", metavar="ALLOW_LIST")
    parser.add_argument("--write-allow", metavar="ALLOW_LIST")
    parser.add_argument("--prune", metavar="ALLOW_LIST")
    args = parser.parse_args()
    if args.check:
        return check(args.check)
    if args.write_allow:
        write_allow(args.write_allow)
    elif args.prune:
        prune(args.prune)
    else:
        report()
    return 0


if __name__ == "__main__":
    sys.exit(main())
