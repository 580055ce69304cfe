#!/usr/bin/env bash
# Builds the sanitized test configuration from scratch in a temporary folder and
# prints what it cost: total compiler CPU seconds, compiled files, wall time.
# Usage: tools/build_cost.sh [jobs]   (default: all cores)
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${1:-$(nproc)}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The launcher runs each compile and appends the CPU time its child used.
cat > "$work/launcher.sh" <<'LAUNCHER'
#!/usr/bin/env bash
"$@"
rc=$?
# times must run in this shell (not in a pipe) to see its child's CPU time.
times > "$ZKT_BUILD_COST_LOG.$$"
tail -n 1 "$ZKT_BUILD_COST_LOG.$$" >> "$ZKT_BUILD_COST_LOG"
rm -f "$ZKT_BUILD_COST_LOG.$$"
exit $rc
LAUNCHER
chmod +x "$work/launcher.sh"
export ZKT_BUILD_COST_LOG="$work/cost.log"
: > "$ZKT_BUILD_COST_LOG"

cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZKT_SANITIZE=ON \
  -DZKT_TESTS=ON -DCMAKE_CXX_COMPILER_LAUNCHER="$work/launcher.sh" > "$work/configure.log"
start=$(date +%s.%N)
cmake --build "$work/build" -j "$jobs" > "$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; exit 1; }
end=$(date +%s.%N)

# times prints "XmYs" values; add up user and system seconds of every compile.
awk -v start="$start" -v end="$end" -v jobs="$jobs" '
  function secs(t,  m) { m = t; sub(/m.*/, "", m); sub(/^[0-9]+m/, "", t); sub(/s$/, "", t); return m * 60 + t }
  { cpu += secs($1) + secs($2); files++ }
  END { printf "compiler CPU seconds: %.0f\ncompiled files: %d\nwall seconds: %.0f (%d jobs)\n", cpu, files, end - start, jobs }
' "$ZKT_BUILD_COST_LOG"
