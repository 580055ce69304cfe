#!/usr/bin/env bash
# Runs what a clean `make test` runs (configure, build, ctest of the sanitized
# test configuration) from scratch in a temporary folder and prints what each
# phase cost: CPU seconds (user + system of every process it started) and wall
# seconds, then the total.
# Usage: tools/build_cost.sh [jobs [cmake options...]]   (default: all cores)
# The options go to the configure step, e.g. to measure without the savings:
#   tools/build_cost.sh 8 -DZKT_UNITY=OFF -DZKT_TESTS_PER_ENTRY=0 -DZKT_LLD=OFF
# For the two-core CI case: taskset -c 0,1 tools/build_cost.sh 2
# ZKT_BUILD_COST_KEEP=1 keeps the temporary build folder (its path is printed).
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${1:-$(nproc)}"
shift || true
work="$(mktemp -d)"
if [ "${ZKT_BUILD_COST_KEEP:-0}" = 1 ]; then
  echo "build folder: $work/build"
else
  trap 'rm -rf "$work"' EXIT
fi
# A compiler cache would measure the cache, not the build.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_CXX_LINKER_LAUNCHER

# The launcher runs one compile or link and appends the CPU time its child used
# to the log named by its first argument.
cat > "$work/launcher.sh" <<'LAUNCHER'
#!/usr/bin/env bash
log="$1"
shift
"$@"
rc=$?
# times must run in this shell (not in a pipe) to see its child's CPU time.
times > "$log.$$"
tail -n 1 "$log.$$" >> "$log"
rm -f "$log.$$"
exit $rc
LAUNCHER
chmod +x "$work/launcher.sh"
: > "$work/compile.log"
: > "$work/link.log"

# Children's user + system seconds so far, from the shell's own accounting,
# into cpu_now: times must run in this shell, not in a $( ) subshell.
read_children_cpu() {
  times > "$work/times.txt"
  cpu_now=$(awk 'NR == 2 {
    for (i = 1; i <= 2; i++) { t = $i; m = t; sub(/m.*/, "", m); sub(/^[0-9]+m/, "", t); sub(/s$/, "", t); s += m * 60 + t }
    printf "%.2f", s }' "$work/times.txt")
}
now() { date +%s.%N; }

# phase <log> <command...>: runs the command, output to the log, and records
# its CPU and wall seconds in phase_cpu / phase_wall.
phase() {
  local log="$1"
  shift
  local cpu0 wall0 rc=0
  read_children_cpu
  cpu0=$cpu_now
  wall0=$(now)
  "$@" > "$log" 2>&1 || rc=$?
  phase_wall=$(awk -v a="$wall0" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')
  read_children_cpu
  phase_cpu=$(awk -v a="$cpu0" -v b="$cpu_now" 'BEGIN { printf "%.1f", b - a }')
  return $rc
}

# Sum of the launcher log's "XmYs XmYs" lines, and their count, on one line:
# `read` fails at an unterminated line, which set -e would turn into a silent exit.
launcher_sum() {
  awk 'function secs(t,  m) { m = t; sub(/m.*/, "", m); sub(/^[0-9]+m/, "", t); sub(/s$/, "", t); return m * 60 + t }
       { cpu += secs($1) + secs($2); n++ } END { printf "%.1f %d\n", cpu, n }' "$1"
}

phase "$work/configure.log" cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZKT_SANITIZE=ON -DZKT_TESTS=ON \
  "-DCMAKE_CXX_COMPILER_LAUNCHER=$work/launcher.sh;$work/compile.log" \
  "-DCMAKE_CXX_LINKER_LAUNCHER=$work/launcher.sh;$work/link.log" "$@" \
  || { tail -n 40 "$work/configure.log"; exit 1; }
configure_cpu=$phase_cpu configure_wall=$phase_wall

phase "$work/build.log" cmake --build "$work/build" -j "$jobs" || { tail -n 40 "$work/build.log"; exit 1; }
build_cpu=$phase_cpu build_wall=$phase_wall
read -r compile_cpu compile_files < <(launcher_sum "$work/compile.log")
read -r link_cpu link_count < <(launcher_sum "$work/link.log")

tests_rc=0
phase "$work/ctest.log" bash -c "cd '$work/build' && ctest --output-on-failure -j '$jobs'" || tests_rc=$?
tests_cpu=$phase_cpu tests_wall=$phase_wall

# The build's wall time is shared by compiles and links running side by side:
# it is split between them in proportion to their CPU seconds.
awk -v jobs="$jobs" -v cc="$configure_cpu" -v cw="$configure_wall" \
    -v bc="$build_cpu" -v bw="$build_wall" -v kc="$compile_cpu" -v kf="$compile_files" \
    -v lc="$link_cpu" -v ln="$link_count" -v tc="$tests_cpu" -v tw="$tests_wall" 'BEGIN {
  rest = bc - kc - lc; if (rest < 0) rest = 0
  kw = bc > 0 ? bw * kc / bc : 0; lw = bc > 0 ? bw * lc / bc : 0; rw = bw - kw - lw
  printf "%-26s %10s %10s\n", "phase (" jobs " jobs)", "CPU s", "wall s"
  printf "%-26s %10.0f %10.0f\n", "configure", cc, cw
  printf "%-26s %10.0f %10.0f\n", "compile (" kf " files)", kc, kw
  printf "%-26s %10.0f %10.0f\n", "link (" ln " programs)", lc, lw
  printf "%-26s %10.0f %10.0f\n", "other build steps", rest, rw
  printf "%-26s %10.0f %10.0f\n", "tests", tc, tw
  printf "%-26s %10.0f %10.0f\n", "total", cc + bc + tc, cw + bw + tw
}'
grep -E 'tests passed|tests failed' "$work/ctest.log" || true
if [ "$tests_rc" != 0 ]; then
  grep -E '\*\*\*|Failed|Timeout' "$work/ctest.log" | head -n 40
  exit "$tests_rc"
fi
