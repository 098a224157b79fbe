#!/usr/bin/env bash
# Compares `hivelo-cli status --json` with `free -b`: both read the same kernel figures, so the
# tool should cost about one extra process start and a sample. Each command runs as a whole
# process, repeatedly, alternating, in one run of this script; the medians and their ratio are
# printed. hyperfine is used when it is installed, otherwise a plain loop. Use a Release build
# (a sanitizer build is several times slower) and a quiet machine for meaningful figures.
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

if command -v hyperfine >/dev/null; then
    hyperfine --warmup 3 --runs "$runs" -N --export-json "$home/h.json" \
        "$cli status --json" "free -b" >/dev/null
    read -r a b < <(python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"]; print(r[0]["median"]*1e6, r[1]["median"]*1e6)' "$home/h.json")
else
    median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    : >"$home/cli"; : >"$home/free"
    for ((i = 0; i < 3; i++)); do "$cli" status --json >/dev/null; free -b >/dev/null; done
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N); "$cli" status --json >/dev/null; end=$(date +%s%N)
        echo $(((end - start) / 1000)) >>"$home/cli"
        start=$(date +%s%N); free -b >/dev/null; end=$(date +%s%N)
        echo $(((end - start) / 1000)) >>"$home/free"
    done
    a="$(median <"$home/cli")"
    b="$(median <"$home/free")"
fi

echo "runs:            $runs (medians, microseconds)"
printf 'hivelo-cli status --json: %.0f\n' "$a"
printf 'free -b:                  %.0f\n' "$b"
awk -v a="$a" -v b="$b" 'BEGIN { if (b > 0) printf "ratio:           %.2fx\n", a / b; else print "ratio:           n/a" }'
