#!/usr/bin/env bash
# The set-up scripts' steps: one line of progress, everything in the log, and on failure the lines
# that matter and the log's name. Usage: steps_test.sh <path of scripts/steps.sh>
set -uo pipefail
source "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  local description=$1
  shift
  "$@" || { echo "FAIL: $description"; failures=$((failures + 1)); }
}
has() { grep -qF -- "$2" "$1"; }
lacks() { ! grep -qE -- "$2" "$1"; }

building() {  # a build of 300 steps that fails at step 200 when asked to
  local i
  for ((i = 1; i <= 300; i++)); do
    echo "[$i/300] Building CXX object src/file$i.cpp.o"
    if [[ ${1:-} == fail && $i -eq 200 ]]; then
      printf '%s\n' "FAILED: src/file200.cpp.o" "g++ -c src/file200.cpp" "src/file200.cpp:3:1: error: boom" \
        "ninja: build stopped: subcommand failed."
      return 3
    fi
  done
}

testing() {  # what ctest (under dbus-run-session) prints for a pass, a failure and a skip
  printf '%s\n' "dbus-daemon[99]: Failed to set fd limit to 65536: Operation not permitted" \
    "Test project /somewhere/build/test" "    Start 1: A.passes" \
    "1/3 Test #1: A.passes .........................   Passed    0.10 sec" "    Start 2: A.fails" \
    "2/3 Test #2: A.fails ..........................***Failed    0.20 sec" "Expected 1, got 2" \
    "3/3 Test #3: A.skips ..........................***Skipped   0.00 sec" "" \
    "33% tests passed, 1 tests failed out of 3" "The following tests did not run:" "	  3 - A.skips (Skipped)" \
    "The following tests FAILED:" "	  2 - A.fails (Failed)"
  return 8
}

# A step that works prints one line and keeps the whole output.
hivelo_step "Building" "$work/ok/build.log" building >"$work/ok.out" 2>"$work/ok.err"
check "a step that works succeeds" test $? -eq 0
check "a step that works prints one line" test "$(cat "$work/ok.err")" = "Building... done"
check "a quiet step writes nothing to stdout" test ! -s "$work/ok.out"
check "the log holds every line" test "$(wc -l <"$work/ok/build.log")" -eq 300

# A failed step keeps its status, shows the error rather than the noise before it, and names its log.
hivelo_step "Building" "$work/fail.log" building fail >"$work/fail.out" 2>"$work/fail.err"
check "a failed step keeps the command's status" test $? -eq 3
check "a failed step says so" test "$(head -n 1 "$work/fail.err")" = "Building... failed"
check "the error is shown" has "$work/fail.err" "src/file200.cpp:3:1: error: boom"
check "the first failed command is shown" has "$work/fail.err" "FAILED: src/file200.cpp.o"
check "the noise before the error is not" lacks "$work/fail.err" '^\[1/300\]'
check "the log is named last" test "$(tail -n 1 "$work/fail.err")" = "Full log: $work/fail.log"
check "the failed step's log is whole" has "$work/fail.log" "[1/300] Building CXX object src/file1.cpp.o"

# The test step shows failures, skips and the summary, but not the start and pass lines.
hivelo_test_step "Running the tests" "$work/ctest.log" testing >"$work/ctest.out" 2>"$work/ctest.err"
check "the test step keeps ctest's status" test $? -eq 8
check "a failure and its output are shown" has "$work/ctest.out" "Expected 1, got 2"
check "a skip is shown" has "$work/ctest.out" "A.skips ..........................***Skipped"
check "the summary is shown" has "$work/ctest.out" "The following tests did not run:"
check "start, pass, banner and other lines are not" lacks "$work/ctest.out" 'Start 1:|Passed|Test project|dbus'
check "the test log is named" has "$work/ctest.err" "Full log: $work/ctest.log"
check "the test log is whole" test "$(wc -l <"$work/ctest.log")" -eq 14

exit $((failures > 0))
