#!/usr/bin/env bash
# Checks that the sources of every library and test executable compile as one
# unit, so that any batches the sanitized unity build cuts from them compile:
# a file-local name (anonymous namespace, static) used by two files of one
# target, or a `using` at file scope that makes another file's call
# ambiguous, shows here as a compile error. Syntax only and without the
# sanitizers: a minute or two, in build-unity-check/ (kept for reruns).
# Usage: tools/unity_check.sh [jobs]
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${1:-$(nproc)}"
check="$source_dir/build-unity-check"
mkdir -p "$check"

# The compiler launcher checks the syntax and leaves an empty object behind;
# the precompiled headers are compiled for real. The linker launcher leaves a
# program that lists no tests.
cat > "$check/compile.sh" <<'COMPILE'
#!/usr/bin/env bash
out=""
prev=""
for a in "$@"; do [ "$prev" = "-o" ] && out="$a"; prev="$a"; done
case "$out" in *.gch) exec "$@" ;; esac
"$@" -fsyntax-only || exit $?
[ -z "$out" ] || echo | "$1" -x c++ -c - -o "$out"
COMPILE
cat > "$check/link.sh" <<'LINK'
#!/usr/bin/env bash
out=""
prev=""
for a in "$@"; do [ "$prev" = "-o" ] && out="$a"; prev="$a"; done
printf '#!/bin/sh\n' > "$out"
chmod +x "$out"
LINK
chmod +x "$check/compile.sh" "$check/link.sh"

unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_CXX_LINKER_LAUNCHER
cmake -S "$source_dir" -B "$check/build" -DCMAKE_BUILD_TYPE=None -DZKT_SANITIZE=OFF -DZKT_TESTS=ON \
  -DZKT_BENCH=ON -DZKT_UNITY=ON -DZKT_UNITY_BATCH=100000 \
  "-DCMAKE_CXX_COMPILER_LAUNCHER=$check/compile.sh" "-DCMAKE_CXX_LINKER_LAUNCHER=$check/link.sh" \
  > "$check/configure.log" || { tail -n 40 "$check/configure.log"; exit 1; }
if cmake --build "$check/build" -j "$jobs" -- -k > "$check/build.log" 2>&1; then
  echo "unity check: every target compiles as one unit"
else
  grep -E 'error:|Error [0-9]' "$check/build.log" | sort -u | head -n 60
  echo "unity check failed: rename the clashing file-local names (full log: $check/build.log)"
  exit 1
fi
