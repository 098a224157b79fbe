#!/usr/bin/env bash
# Compares one full process scan with grouping (the program `process_scan_bench`, built on
# request) with `ps -eo pid,ppid,rss,vsz,stat,comm`, each as a whole process, in paired runs
# (bench/paired.py): min, median and max of each side and their ratio, at about 100 and about
# 1,100 processes. The script starts the extra processes (sleepers) itself and ends them.
#
# Where it is allowed (root, or unprivileged user namespaces), each size runs in a PID
# namespace of its own holding exactly that many processes, so the figures do not depend on
# how busy the machine is; elsewhere the sleepers are added to the machine's own processes.
# Use a Release build and a quiet machine.
#
#   bench/process-scan.sh [path/to/process_scan_bench] [runs] [sizes...]
#   (BIG=N sets how many of the extra processes pass the size limit; 10 by default. SCANS=N
#   makes each side do N scans in one run: `process_scan_bench --scans N` against `ps` run N
#   times by `sh`, which puts the per-scan cost before the cost of starting the program.)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-}"
runs="${2:-15}"
shift 2 2>/dev/null || shift $#
sizes=("$@")
big="${BIG:-10}"
scans="${SCANS:-1}"
((${#sizes[@]})) || sizes=(100 1100)
if [[ -z "$bin" ]]; then
    bin="$(ls -t "$root"/build/*/bench/process_scan_bench 2>/dev/null | head -n 1 || true)"
fi
if [[ -z "$bin" || ! -x "$bin" ]]; then
    echo "no process_scan_bench found; build it (cmake --build build/release --target process_scan_bench) and pass its path" >&2
    exit 1
fi
bin="$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")"
for tool in ps perl; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

# Logs and state go to a temporary home.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"

# Runs inside the namespace (or on the machine): fills the process table up to `size` with
# sleepers of its own, `big` of them holding about 12 MB each so that some rows pass the size
# limit, checks both sides work, runs the pairs, ends the sleepers.
measure() {
    local bin="$1" runs="$2" size="$3" paired="$4" big="$5" scans="$6" i count a b
    count="$(find /proc -maxdepth 1 -name '[0-9]*' | wc -l)"
    for ((i = 0; i < big; i++)); do
        perl -e '$x = "a" x 12_000_000; sleep 100000' &
    done
    # Leave room for the measuring processes themselves (shell, python, the command).
    for ((i = count + big; i < size - 3; i++)); do sleep 100000 & done
    sleep 1  # the big ones are filling their memory
    echo "processes:  $(find /proc -maxdepth 1 -name '[0-9]*' | wc -l) listed, ps prints $(ps -eo pid,ppid,rss,vsz,stat,comm | tail -n +2 | wc -l)"
    echo "scan:       $("$bin")"
    a="$bin" b="ps -eo pid,ppid,rss,vsz,stat,comm"
    if ((scans > 1)); then
        a="$bin --scans $scans"
        b="sh -c 'i=0; while [ \$i -lt $scans ]; do ps -eo pid,ppid,rss,vsz,stat,comm; i=\$((i + 1)); done'"
    fi
    "$paired" -n "$runs" --warmup 2 --label-a "process_scan_bench ($scans scan(s))" \
        --label-b "ps -eo pid,ppid,rss,vsz,stat,comm ($scans run(s))" "$a" "$b"
    # The sleepers are ours: jobs of this shell.
    kill $(jobs -p) 2>/dev/null || true
    wait 2>/dev/null || true
}

namespace=()
if unshare --pid --fork --mount-proc true 2>/dev/null; then
    namespace=(unshare --pid --fork --mount-proc)
elif unshare --user --map-root-user --pid --fork --mount-proc true 2>/dev/null; then
    namespace=(unshare --user --map-root-user --pid --fork --mount-proc)
fi
echo "binary:     $bin"
if ((${#namespace[@]})); then echo "namespace:  ${namespace[*]}"; else echo "namespace:  none (the machine's own processes)"; fi
for size in "${sizes[@]}"; do
    echo
    echo "== about $size processes"
    "${namespace[@]}" bash -c "$(declare -f measure); measure '$bin' '$runs' '$size' '$root/bench/paired.py' '$big' '$scans'"
done
