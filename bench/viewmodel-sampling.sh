#!/usr/bin/env bash
# The CPU cost of the view model's sampling loop: the benchmark program runs the view model for
# a fixed time at the default 2 s interval (studio window counted as shown, so every third tick
# scans processes) among about 100 processes, and the same program runs its event loop for the
# same time without a view model as the yardstick. Runs alternate; the medians of each
# program's own CPU time as a share of one core and of their difference are printed. The target
# for the difference is below 0.3 %. Use a Release build and a quiet machine.
#
# Where it is allowed (root, or unprivileged user namespaces), the runs happen in a PID
# namespace of their own holding exactly 100 processes, so the figure does not depend on how
# busy the machine is; elsewhere they see the machine's own process table.
#
#   bench/viewmodel-sampling.sh [path/to/viewmodel_sampling_bench] [runs] [seconds]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-}"
runs="${2:-3}"
seconds="${3:-60}"
if [[ -z "$bin" ]]; then
    bin="$(ls -t "$root"/build/*/bench/viewmodel_sampling_bench 2>/dev/null | head -n 1 || true)"
fi
if [[ -z "$bin" || ! -x "$bin" ]]; then
    echo "no viewmodel_sampling_bench found; build it (cmake --build build/release --target viewmodel_sampling_bench) and pass its path" >&2
    exit 1
fi
bin="$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")"

# State, logs and the live status go to a temporary home.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"

# Runs inside the namespace (or on the machine): fills the process table up to 100 with
# sleepers of its own, runs the pairs, prints one line per program and run.
measure() {
    local bin="$1" runs="$2" seconds="$3" i count
    count="$(find /proc -maxdepth 1 -name '[0-9]*' | wc -l)"
    for ((i = count; i < 99; i++)); do sleep 100000 & done
    echo "processes: $(find /proc -maxdepth 1 -name '[0-9]*' | wc -l)"
    for ((i = 0; i < runs; i++)); do
        "$bin" --seconds "$seconds"
        "$bin" --seconds "$seconds" --idle
    done
    # The sleepers are ours: jobs of this shell.
    kill $(jobs -p) 2>/dev/null || true
}

namespace=()
if unshare --pid --fork --mount-proc true 2>/dev/null; then
    namespace=(unshare --pid --fork --mount-proc)
elif unshare --user --map-root-user --pid --fork --mount-proc true 2>/dev/null; then
    namespace=(unshare --user --map-root-user --pid --fork --mount-proc)
fi
echo "binary:     $bin"
if ((${#namespace[@]})); then echo "namespace:  ${namespace[*]}"; else echo "namespace:  none (the machine's own processes)"; fi
"${namespace[@]}" bash -c "$(declare -f measure); measure '$bin' '$runs' '$seconds'" | tee "$home/out"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "n/a"; else print v[int((NR + 1) / 2)] }'; }
share() { grep "mode=$1 " "$home/out" | sed -n 's/.*share_of_one_core_pct=\([0-9.]*\).*/\1/p'; }
share viewmodel >"$home/vm"
share idle >"$home/idle"
paste "$home/vm" "$home/idle" | awk '{ printf "%.4f\n", $1 - $2 }' >"$home/diff"

echo "runs:       $runs of ${seconds} s (medians, % of one core)"
echo "view model: $(median <"$home/vm")"
echo "idle loop:  $(median <"$home/idle")"
echo "difference: $(median <"$home/diff")  (target below 0.3)"
