#!/usr/bin/env bash
# Compares `hivelo-cli status --json` with `free -b`: both read the same kernel figures, so the
# tool should cost no more than `free`. Then `hivelo-cli frozen --json` listing 50 records
# against `free -b` the same way. Each command runs as a whole process in paired runs
# (bench/paired.py): min, median and max of each side's user, system, CPU and wall time and
# their ratio pair by pair. Use a Release build (a sanitizer build is several times slower)
# and a quiet machine for meaningful figures.
#
#   bench/cli-status.sh [path/to/hivelo-cli] [runs]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${1:-}"
runs="${2:-30}"
if [[ -z "$cli" ]]; then
    cli="$(ls -t "$root"/build/*/HiveloCLI/hivelo-cli 2>/dev/null | head -n 1 || true)"
fi
if [[ -z "$cli" || ! -x "$cli" ]]; then
    echo "no hivelo-cli binary found; build one and pass its path" >&2
    exit 1
fi
command -v free >/dev/null || { echo "free (procps) is not installed" >&2; exit 1; }

# Keep the tool's state files away from the user's own.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"

# Same figures first: a fast tool that reports something else would be no win.
total_cli="$("$cli" status --json | sed -n 's/.*"physicalTotalBytes":\([0-9]*\).*/\1/p')"
total_free="$(free -b | awk '/^Mem:/ { print $2 }')"
echo "binary:          $cli"
echo "physical total:  hivelo-cli $total_cli, free -b $total_free"
echo "libraries:       $(ldd "$cli" | grep -c '=>') loaded by hivelo-cli, $(ldd "$(command -v free)" | grep -c '=>') by free"
[[ -n "$total_cli" && "$total_cli" == "$total_free" ]] || echo "warning: the two totals differ" >&2

"$root/bench/paired.py" -n "$runs" --warmup 3 "$cli status --json" "free -b"

# Listing 50 frozen processes: sleepers this script starts, frozen by the tool, listed, then
# thawed and ended by this script (also when it is interrupted).
sleepers=()
cleanup() {
    ((${#sleepers[@]})) && { "$cli" thaw >/dev/null 2>&1 || true; kill -KILL "${sleepers[@]}" 2>/dev/null || true; }
    wait 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT
for ((i = 0; i < 50; i++)); do
    sleep 100000 &
    sleepers+=("$!")
    "$cli" freeze "$!" --name "bench sleeper" >/dev/null
done
echo
echo "frozen records:  $("$cli" frozen --json | grep -o '"pid"' | wc -l)"
"$root/bench/paired.py" -n "$runs" --warmup 3 "$cli frozen --json" "free -b"
