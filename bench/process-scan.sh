#!/usr/bin/env bash
# Compares one process scan of this machine with `ps -eo pid,ppid,rss,comm` over the same
# process table. The scan is timed inside the real-machine scanner test (first scan with empty
# caches, then a second one as every later tick runs); ps is timed as a whole run, which is what
# a user would otherwise wait for. Use a Release build for meaningful figures.
#
#   bench/process-scan.sh [path/to/hivelocore_tests] [runs]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-}"
runs="${2:-15}"
if [[ -z "$bin" ]]; then
    bin="$(ls -t "$root"/build/*/tests/hivelocore_tests 2>/dev/null | head -n 1 || true)"
fi
if [[ -z "$bin" || ! -x "$bin" ]]; then
    echo "no hivelocore_tests binary found; build one and pass its path" >&2
    exit 1
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "n/a"; else print v[int((NR + 1) / 2)] }'; }
property() { sed -n "s/.*\"$1\": \"\\([0-9]*\\)\".*/\\1/p" "$2" | head -n 1; }

: >"$out/cold"; : >"$out/warm"; : >"$out/rows"; : >"$out/ps"
for ((i = 0; i < runs; i++)); do
    "$bin" --gtest_filter='ProcessScannerRealMachine.*' --gtest_output="json:$out/run.json" >/dev/null 2>&1 || {
        echo "scanner test failed; run it directly to see why" >&2
        exit 1
    }
    property coldScanMicroseconds "$out/run.json" >>"$out/cold"
    property warmScanMicroseconds "$out/run.json" >>"$out/warm"
    property rows "$out/run.json" >>"$out/rows"

    start=$(date +%s%N)
    ps -eo pid,ppid,rss,comm >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000)) >>"$out/ps"
done

echo "binary:            $bin"
echo "processes listed:  $(ls /proc | grep -c '^[0-9]') (rows above 8,000,000 bytes: $(median <"$out/rows"))"
echo "runs:              $runs (medians, microseconds)"
echo "first scan:        $(median <"$out/cold")"
echo "later scans:       $(median <"$out/warm")"
echo "ps -eo pid,ppid,rss,comm: $(median <"$out/ps")"
