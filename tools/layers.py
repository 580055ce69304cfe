#!/usr/bin/env python3
"""The code's floors, and what crosses them.

Every product file stands on a floor; a file may include its own floor or a
lower one, and a library may link only lower floors. This script reports what
runs up (an include, or a forward declaration of a type that only a higher
floor defines), and with --check fails on anything beyond the allow-list
(which may only shrink: an entry that no longer occurs fails too, so it is deleted).

  tools/layers.py                      report: upward includes per folder pair,
                                       forward declarations of higher-floor
                                       types, Game:: definitions outside game/, friends
                                       of Game, libraries that link upwards
  tools/layers.py --check FILE         the CTest check against an allow-list
  tools/layers.py --write-allow FILE   write today's findings as the allow-list
  tools/layers.py --prune FILE         delete the allow-list's lines that no
                                       longer occur (it never adds one)
  tools/layers.py --dependents BUILD [HEADER...]
                                       from a build folder's dependency files:
                                       how many product objects depend on each
                                       header (default: the most depended on)
"""
import argparse
import os
import re
import sys
from collections import Counter, defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Lowest first. The first matching prefix names a file's floor. The facets
# are the battle's interfaces to the game above it: they name the battle's
# objects, so they stand on the battle's floor. So do the presentation hooks
# of the headless platform that the battle and the game call to show and sound
# the battle's objects (soldiers, bullets, vehicles, map objects, sounds), with
# the input handler, which holds the player's soldier, and the factories of
# their do-nothing versions; the rest of app/headless stays on the app floor.
FLOOR_NAMES = ["core", "app", "battle", "metagame", "game", "program"]
PRESENTATION_PREFIXES = [
    "app/headless/AuralManagerInterface.h",
    "app/headless/GameInputHandler.",
    "app/headless/PresentationFactories.",
    "app/headless/VisualEffectSystemInterface.h",
    "app/headless/VisualGeneratorInterface.h",
    "app/headless/VisualHudInterface.h",
    "app/headless/VisualManagerInterface.h",
]
FLOOR_PREFIXES = [
    ("app/main.cpp", 5),
    ("app/ApplicationStartup.cpp", 5),
] + [(prefix, 2) for prefix in PRESENTATION_PREFIXES] + [
    ("game/facets/", 2),
    ("game/", 4),
    ("metagame/", 3),
    ("definitions/", 2),
    ("config/", 2),
    ("world/", 2),
    ("maploader/", 2),
    ("items/", 2),
    ("soldiers/", 2),
    ("factions/", 2),
    ("ai/", 2),
    ("network/", 2),
    ("progression/", 2),
    ("app/", 1),
    ("core/", 0),
]
# The libraries of each floor, as the CMake files name them.
LIBRARY_FLOORS = {
    "zkt_core": 0,
    "zkt_app": 1,
    "zkt_facets": 2,
    "zkt_battle": 2,
    "zkt_metagame": 3,
    "zkt_game": 4,
}
PRODUCT_DIRS = sorted({p.split("/")[0] for p, _ in FLOOR_PREFIXES})
SOURCE_ENDINGS = (".h", ".hpp", ".cpp")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# A Game member defined at the start of a line: "Type Game::name(" or "Game::Game(".
GAME_DEFINITION = re.compile(r"^[A-Za-z_][^;(){}]*?\bGame::(~?[A-Za-z_]\w*)\s*\(|^Game::(~?Game)\s*\(")
FRIEND = re.compile(r"^\s*friend\s+(?:class|struct)\s+(\w+)\s*;")
# A class defined at namespace scope: "class Name {" or "struct Name : Base {",
# possibly over several lines up to the brace.
CLASS_DEFINITION = re.compile(r"^\s*(?:class|struct)\s+(?:\[\[\w+\]\]\s+)?(\w+)\s*(?:final\s*)?(?:[:{]|$)")
FORWARD_DECLARATION = re.compile(r"^\s*(?:namespace\s+\w+\s*\{\s*)?(?:class|struct)\s+(\w+)\s*;")


def floor_of(path):
    for prefix, floor in FLOOR_PREFIXES:
        if path == prefix or path.startswith(prefix):
            return floor
    return None


def folder_of(path):
    if path.startswith("game/facets/"):
        return "game/facets"
    if path in ("app/main.cpp", "app/ApplicationStartup.cpp"):
        return "app (program)"
    if path.startswith(tuple(PRESENTATION_PREFIXES)):
        return "app/headless (battle)"
    return path.split("/")[0]


def product_files():
    for top in PRODUCT_DIRS:
        base = os.path.join(ROOT, top)
        for folder, _, names in os.walk(base):
            for name in names:
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.relpath(os.path.join(folder, name), ROOT)


def read_lines(path):
    with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
        return f.read().splitlines()


def strip_comment_blocks(lines):
    """Drops /* */ blocks so that a commented-out line is not counted."""
    out, inside = [], False
    for line in lines:
        if inside:
            if "*/" in line:
                inside = False
                line = line.split("*/", 1)[1]
            else:
                out.append("")
                continue
        if "/*" in line and "*/" not in line.split("/*", 1)[1]:
            inside = True
            line = line.split("/*", 1)[0]
        out.append(line)
    return out


def find_upward_includes(files):
    found = []
    for path in files:
        floor = floor_of(path)
        for line in strip_comment_blocks(read_lines(path)):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            target_floor = floor_of(target)
            if target_floor is not None and target_floor > floor:
                found.append(("include", path, target))
    return found


def defining_floors(files):
    """The floors on which each class name is defined."""
    floors = defaultdict(set)
    for path in files:
        for line in strip_comment_blocks(read_lines(path)):
            m = CLASS_DEFINITION.match(line)
            if m and not line.rstrip().endswith(";"):
                floors[m.group(1)].add(floor_of(path))
    return floors


def find_upward_declarations(files):
    """Forward declarations of a type that only a higher floor defines: a
    lower file that names it depends on that floor as surely as an include."""
    floors = defining_floors(files)
    found = []
    for path in files:
        floor = floor_of(path)
        for line in strip_comment_blocks(read_lines(path)):
            m = FORWARD_DECLARATION.match(line)
            if m and m.group(1) in floors and min(floors[m.group(1)]) > floor:
                found.append(("declaration", path, m.group(1)))
    return found


def find_game_definitions(files):
    found = []
    for path in files:
        if not path.endswith(".cpp") or path.startswith("game/"):
            continue
        for line in strip_comment_blocks(read_lines(path)):
            m = GAME_DEFINITION.match(line)
            if m and not line.rstrip().endswith(";"):
                found.append(("game-definition", path, m.group(1) or m.group(2)))
    return found


def find_friends():
    found = []
    inside = False
    depth = 0
    for line in read_lines("game/Game.h"):
        if not inside and re.match(r"^class Game\b[^;]*$", line):
            inside = True
        if inside:
            m = FRIEND.match(line)
            if m:
                found.append(("friend", "game/Game.h", m.group(1)))
            depth += line.count("{") - line.count("}")
            if "};" in line and depth <= 0:
                break
    return found


def cmake_libraries():
    """Each product library with the product libraries it links."""
    libraries = {}
    call = re.compile(r"(zkt_library|target_link_libraries)\s*\(([^)]*)\)", re.S)
    for top in PRODUCT_DIRS + [""]:
        path = os.path.join(ROOT, top, "CMakeLists.txt")
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
        for kind, body in call.findall(text):
            words = body.split()
            if not words:
                continue
            name = words[0]
            deps = [w for w in words[1:] if w.startswith("zkt_")]
            libraries.setdefault(name, set()).update(deps)
    return libraries


def find_upward_links():
    found = []
    for name, deps in sorted(cmake_libraries().items()):
        if name not in LIBRARY_FLOORS:
            continue
        for dep in sorted(deps):
            if dep in LIBRARY_FLOORS and LIBRARY_FLOORS[dep] > LIBRARY_FLOORS[name]:
                found.append(("link", name, dep))
    # A repeated link line only serves libraries that need each other.
    for top in PRODUCT_DIRS + [""]:
        path = os.path.join(ROOT, top, "CMakeLists.txt")
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                if "LINK_INTERFACE_MULTIPLICITY" in re.sub(r"#[^\n]*", "", f.read()):
                    found.append(("link", os.path.relpath(path, ROOT), "LINK_INTERFACE_MULTIPLICITY"))
    return found


def findings():
    files = sorted(product_files())
    return (find_upward_includes(files) + find_upward_declarations(files) + find_game_definitions(files)
            + find_friends() + find_upward_links())


ALLOWED_FRIENDS = {"GameTestAccess"}


def key(entry):
    return " ".join(entry)


def read_allow_list(path):
    allowed = Counter()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                allowed[line] += 1
    return allowed


def report(entries):
    includes = [e for e in entries if e[0] == "include"]
    pairs = Counter((folder_of(path), folder_of(target)) for _, path, target in includes)
    targets = Counter(target for _, _, target in includes)
    print(f"upward include lines: {len(includes)}")
    for (lower, upper), count in sorted(pairs.items(), key=lambda p: (-p[1], p[0])):
        print(f"  {lower} -> {upper}: {count}")
    if targets:
        print("most included upward headers:")
        for target, count in targets.most_common(10):
            print(f"  {target}: {count}")
    declarations = [e for e in entries if e[0] == "declaration"]
    print(f"forward declarations of higher-floor types: {len(declarations)}")
    for (lower, name), count in sorted(Counter((folder_of(p), n) for _, p, n in declarations).items()):
        print(f"  {lower}: {name}" + (f" ({count} files)" if count > 1 else ""))
    definitions = [e for e in entries if e[0] == "game-definition"]
    print(f"Game:: definitions outside game/: {len(definitions)}")
    for path, count in sorted(Counter(p for _, p, _ in definitions).items()):
        print(f"  {path}: {count}")
    friends = [e[2] for e in entries if e[0] == "friend"]
    print(f"friends of Game: {', '.join(friends) if friends else 'none'}")
    links = [e for e in entries if e[0] == "link"]
    print(f"libraries linking a higher floor: {len(links)}")
    for _, name, dep in links:
        print(f"  {name} -> {dep}")


def checked(entry):
    """What the check fails on: everything that runs up but the test access's
    friendship of Game."""
    return not (entry[0] == "friend" and entry[2] in ALLOWED_FRIENDS)


def check(allow_path):
    allowed = read_allow_list(allow_path)
    entries = [e for e in findings() if checked(e)]
    seen = Counter(key(e) for e in entries)
    new = sorted((seen - allowed).elements())
    gone = sorted((allowed - seen).elements())
    for line in new:
        print(f"runs up, and is not in the allow-list: {line}")
    for line in gone:
        print(f"gone from the code: delete it from {os.path.relpath(allow_path, ROOT)}: {line}")
    if new or gone:
        print("the floors, lowest first: " + " < ".join(FLOOR_NAMES))
        return 1
    print(f"layers hold ({sum(allowed.values())} allowed exceptions left)")
    return 0


def write_allow(path):
    entries = [e for e in findings() if checked(e)]
    with open(path, "w", encoding="utf-8") as f:
        f.write("# What still runs up a floor (see tools/layers.py). Only ever delete lines.\n")
        for line in sorted(key(e) for e in entries):
            f.write(line + "\n")
    print(f"wrote {len(entries)} lines to {path}")


def prune(path):
    prune_allow_list(path, Counter(key(e) for e in findings() if checked(e)))


def prune_allow_list(path, seen):
    """Deletes the allow-list's lines beyond what is seen; never adds one."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    kept, dropped = [], 0
    for line in lines:
        entry = line.strip()
        if entry and not entry.startswith("#"):
            if seen[entry] > 0:
                seen[entry] -= 1
            else:
                dropped += 1
                continue
        kept.append(line)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(kept) + "\n")
    print(f"deleted {dropped} lines from {path}")


def dependents(build, headers, most):
    """Counts the product objects whose dependency files name each header."""
    per_header = defaultdict(set)
    product_tops = tuple(f"{top}/" for top in PRODUCT_DIRS)
    for folder, _, names in os.walk(build):
        if "/tests/" in folder + "/" or "/bench/" in folder + "/":
            continue
        for name in names:
            if not name.endswith(".o.d"):
                continue
            obj = os.path.join(folder, name)
            with open(obj, encoding="utf-8", errors="replace") as f:
                text = f.read().replace("\\\n", " ")
            for word in text.split()[1:]:
                word = os.path.normpath(word)
                if word.startswith(ROOT + "/"):
                    rel = os.path.relpath(word, ROOT)
                    if rel.startswith(product_tops):
                        per_header[rel].add(obj)
    objects = set()
    for objs in per_header.values():
        objects |= objs
    print(f"product objects: {len(objects)}")
    if headers:
        for header in headers:
            print(f"{header}: {len(per_header.get(header, ()))}")
    else:
        ranked = sorted(((len(v), k) for k, v in per_header.items() if k.endswith(".h")), reverse=True)
        for count, header in ranked[:most]:
            print(f"{header}: {count}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", metavar="ALLOW_LIST")
    parser.add_argument("--write-allow", metavar="ALLOW_LIST")
    parser.add_argument("--prune", metavar="ALLOW_LIST")
    parser.add_argument("--dependents", metavar="BUILD_DIR")
    parser.add_argument("--most", type=int, default=20)
    parser.add_argument("headers", nargs="*")
    args = parser.parse_args()
    if args.check:
        return check(args.check)
    if args.write_allow:
        write_allow(args.write_allow)
        return 0
    if args.prune:
        prune(args.prune)
        return 0
    if args.dependents:
        dependents(os.path.abspath(args.dependents), args.headers, args.most)
        return 0
    report(findings())
    return 0


if __name__ == "__main__":
    sys.exit(main())
