#!/usr/bin/env bash
# Compares making a disk pool the way the disk lab does (create a pre-allocated pool file, map
# it, stamp its sample bytes, verify them, release it) with the shell's way of making a backing
# file of the same size in the same folder: fallocate, then dd over it, then rm. Each side runs
# as a whole process, alternating, in one run of this script; medians and their ratio are
# printed. hyperfine is used when it is installed, otherwise a plain loop. Use a Release build
# (the helper is built with the tests) and a quiet disk for meaningful figures.
#
#   bench/pool-vs-dd.sh [path/to/pool_create_verify] [folder] [size MiB] [runs]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
helper="${1:-}"
folder="${2:-}"
size="${3:-256}"
runs="${4:-15}"
if [[ -z "$helper" ]]; then
    helper="$(ls -t "$root"/build/*/test-helpers/pool_create_verify 2>/dev/null | head -n 1 || true)"
fi
if [[ -z "$helper" || ! -x "$helper" ]]; then
    echo "no pool_create_verify helper found; build the tests and pass its path" >&2
    exit 1
fi
for tool in fallocate dd; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
[[ -n "$folder" ]] || folder="$work/pools"
mkdir -p "$folder"
# Keep any log or state the helper writes away from the user's own.
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"

bytes=$((size * 1048576))
pool_cmd=("$helper" "$folder" "$size" preallocated)
dd_script="fallocate -l $bytes '$folder/dd.img' && dd if=/dev/zero of='$folder/dd.img' bs=1M count=$size conv=notrunc status=none && rm -f '$folder/dd.img'"

# Both must do their job before their speed means anything.
verdict="$("${pool_cmd[@]}")"
[[ "$verdict" == matched* ]] || { echo "the pool did not verify: $verdict" >&2; exit 1; }
sh -c "$dd_script"
[[ -z "$(ls -A "$folder")" ]] || { echo "files were left in $folder" >&2; exit 1; }

echo "helper:  $helper"
echo "folder:  $folder ($(df -PT "$folder" | awk 'NR == 2 { print $2 }'))"
echo "size:    $size MiB, pool: $verdict"

if command -v hyperfine >/dev/null; then
    hyperfine --warmup 2 --runs "$runs" -N --export-json "$work/h.json" \
        "${pool_cmd[*]}" "sh -c \"$dd_script\"" >/dev/null
    read -r a b < <(python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"]; print(r[0]["median"]*1e6, r[1]["median"]*1e6)' "$work/h.json")
else
    median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    : >"$work/pool"; : >"$work/dd"
    for ((i = 0; i < 2; i++)); do "${pool_cmd[@]}" >/dev/null; sh -c "$dd_script"; done
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N); "${pool_cmd[@]}" >/dev/null; end=$(date +%s%N)
        echo $(((end - start) / 1000)) >>"$work/pool"
        start=$(date +%s%N); sh -c "$dd_script"; end=$(date +%s%N)
        echo $(((end - start) / 1000)) >>"$work/dd"
    done
    a="$(median <"$work/pool")"
    b="$(median <"$work/dd")"
fi

echo "runs:    $runs (medians, microseconds)"
printf 'pool create+stamp+verify+release: %.0f\n' "$a"
printf 'fallocate + dd + rm:              %.0f\n' "$b"
awk -v a="$a" -v b="$b" 'BEGIN { if (b > 0) printf "ratio:   %.2fx\n", a / b; else print "ratio:   n/a" }'
