# Sourced by install-deps, run and test: each step prints one line of progress on stderr and keeps
# everything its command printed in a log file, which is named (with the lines where it went wrong)
# when the step fails.

# hivelo_step LABEL LOG COMMAND...: runs COMMAND quietly; its status is the step's status.
hivelo_step() {
    _hivelo_run quiet "$@"
}

# hivelo_test_step LABEL LOG COMMAND...: as hivelo_step for ctest, but each test that did not pass
# (with its output) and ctest's summary are shown on stdout as they come.
hivelo_test_step() {
    _hivelo_run tests "$@"
}

_hivelo_run() {
    local mode=$1 label=$2 log=$3 status started=$SECONDS
    shift 3
    mkdir -p "$(dirname "$log")"
    : >"$log"
    if [[ $mode == tests ]]; then
        printf '%s...\n' "$label" >&2
    else
        printf '%s...' "$label" >&2
    fi
    local errexit=$-
    set +e
    "$@" </dev/null 2>&1 | _hivelo_follow "$mode" "$label" "$log"
    status=${PIPESTATUS[0]}
    [[ $errexit == *e* ]] && set -e
    if [[ $mode == tests ]]; then
        # ctest's summary has said how it went.
        [[ -t 2 ]] && printf '\r\033[K' >&2
    else
        local took=$((SECONDS - started)) timing=""
        ((took >= 10)) && timing=" ($((took / 60)) min $((took % 60)) s)"
        [[ -t 2 ]] && printf '\r\033[K%s...' "$label" >&2
        if ((status == 0)); then
            printf ' done%s\n' "$timing" >&2
        else
            printf ' failed%s\n' "$timing" >&2
            _hivelo_excerpt "$log" >&2
        fi
    fi
    ((status == 0)) && return 0
    printf 'Full log: %s\n' "$(_hivelo_shown_path "$log")" >&2
    return "$status"
}

# Copies every line to the log; on a terminal keeps a counter from ninja's "[n/m]" or ctest's "n/m Test".
# For ctest it shows each test that did not pass with its output, and the summary.
_hivelo_follow() {
    local mode=$1 label=$2 log=$3 line fd showing=0 summary=0 tty=0 counter="$2... "
    [[ -t 2 ]] && tty=1
    [[ $mode == tests ]] && counter="  "
    exec {fd}>>"$log"
    while IFS= read -r line || [[ -n $line ]]; do
        printf '%s\n' "$line" >&"$fd"
        if [[ $mode == tests ]]; then
            if [[ $line =~ ^[0-9]+%\ tests\ passed || $line == "No tests were found"* ]]; then
                summary=1
            elif [[ $line =~ ^\ *[0-9]+/[0-9]+\ Test\ +#[0-9]+: ]]; then
                [[ $line =~ \ Passed\ + ]] && showing=0 || showing=1
            elif [[ $line =~ ^\ +Start\ +[0-9]+: ]]; then
                showing=0
            fi
            if ((summary || showing)) && [[ -n ${line//[[:space:]]/} ]]; then
                ((tty)) && printf '\r\033[K' >&2
                printf '%s\n' "$line"
                continue
            fi
        fi
        if ((tty)) && [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  || $line =~ ^\ *([0-9]+)/([0-9]+)\ Test\  ]]; then
            printf '\r\033[K%s%s/%s' "$counter" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" >&2
        fi
    done
    exec {fd}>&-
}

# The first error and what follows it, else the end of the log.
_hivelo_excerpt() {
    local log=$1 first
    first=$(grep -n -m1 -E '^(FAILED:|CMake Error|E: )|error:' "$log" | cut -d: -f1)
    if [[ -n $first ]]; then
        sed -n "${first},$((first + 24))p" "$log"
    else
        tail -n 25 "$log"
    fi
}

_hivelo_shown_path() {
    local path=$1
    [[ $path == "$PWD/"* ]] && path=${path#"$PWD/"}
    printf '%s' "$path"
}
